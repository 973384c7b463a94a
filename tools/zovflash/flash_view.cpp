#include "flash_view.h"

namespace zov {

const char* OutcomeName(TRunOutcome Outcome) {
    switch (Outcome) {
        case TRunOutcome::Programmed:
            return "programmed";
        case TRunOutcome::Failed:
            return "failed";
        case TRunOutcome::PortNotOpened:
            return "port_not_opened";
        case TRunOutcome::WrongDevice:
            return "wrong_device";
        case TRunOutcome::Declined:
            return "declined";
        case TRunOutcome::Interrupted:
            return "interrupted";
    }
    return "unknown";
}

std::string OneLine(std::string Text) {
    for (char& c : Text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return Text;
}

}  // namespace zov
