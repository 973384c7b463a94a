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

int Percent(std::int32_t Done, std::int32_t Total) {
    return static_cast<int>(Done * 100 / (Total > 0 ? Total : 1));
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
