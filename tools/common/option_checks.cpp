#include "common/option_checks.h"

#include "text/number_text.h"

namespace zov {

CLI::Validator NonEmpty(const std::string& What) {
    return CLI::Validator(
        [What](std::string& Value) {
            return Value.empty() ? "an empty value is not " + What : std::string();
        },
        "");
}

CLI::Validator WholeNumber(std::uint64_t Max) {
    return CLI::Validator(
        [Max](std::string& Value) {
            const auto number = ReadWholeNumber(Value, Max);
            if (!number) {
                return "'" + Value + "' is not a whole number from 0 to " + std::to_string(Max) +
                       " (decimal, or hexadecimal after 0x; no leading zero)";
            }
            Value = std::to_string(*number);
            return std::string();
        },
        "");
}

CLI::Validator SecondsAsMilliseconds(std::uint32_t MaxMs) {
    return CLI::Validator(
        [MaxMs](std::string& Value) {
            const auto milliseconds = ReadSecondsAsMs(Value, MaxMs);
            if (!milliseconds) {
                return "'" + Value + "' is not 0 or a number of seconds from 0.001 to " +
                       std::to_string(MaxMs / 1000);
            }
            Value = std::to_string(*milliseconds);
            return std::string();
        },
        "");
}

}  // namespace zov
