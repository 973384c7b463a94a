#include "after_board.h"

#include <stdexcept>

#include "app/run_outcome.h"

namespace zov {

std::vector<std::string> SplitCommand(const std::string& Command) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < Command.size(); ++i) {
        const char c = Command[i];
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                word += c;
            }
        } else if (quote == '"') {
            if (c == '"') {
                quote = 0;
            } else if (c == '\\' && i + 1 < Command.size() &&
                       (Command[i + 1] == '"' || Command[i + 1] == '\\')) {
                word += Command[++i];
            } else {
                word += c;
            }
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0) {
        throw std::runtime_error(std::string("the command has an unclosed ") + quote);
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    if (words.empty() || words.front().empty()) {
        throw std::runtime_error("the command names no program");
    }
    return words;
}

TAfterBoard::TAfterBoard(std::vector<std::string> Argv, TAfterImage Image, TRunEvents& Next,
                         TRunCommand Run)
    : FArgv(std::move(Argv)), FImage(std::move(Image)), FNext(Next), FRun(std::move(Run)) {}

void TAfterBoard::Report(const TRunEvent& Event) {
    if (Event.Kind != TRunEvent::TKind::Result || Event.Outcome != TRunOutcome::Programmed) {
        FNext.Report(Event);
        return;
    }
    TRunEvent result = Event;
    result.AfterExit = FRun(FArgv, {{"ZOV_PORT", Event.Port},
                                    {"ZOV_DEVICE", std::to_string(Event.Device)},
                                    {"ZOV_BOARD_ID", Event.BoardId},
                                    {"ZOV_RESULT", OutcomeName(Event.Outcome)},
                                    {"ZOV_EXIT_CODE", std::to_string(ExitCode(Event.Outcome))},
                                    {"ZOV_DEVICE_VERSION", Event.DeviceVersion},
                                    {"ZOV_RECORD_SENDS", std::to_string(Event.RecordSends)},
                                    {"ZOV_IMAGE_SHA256", FImage.Sha256},
                                    {"ZOV_IMAGE_VERSION", FImage.Version}});
    FNext.Report(result);
}

}  // namespace zov
