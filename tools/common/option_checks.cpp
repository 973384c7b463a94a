/*
 * Builds the CLI11 validators for option values. A validator's function returns an empty string to
 * accept and a message to refuse, and it may rewrite the value in place. Both number checks go
 * through NumberCheck, which pairs a reader with the text of its refusal, so the option's variable
 * is later filled from plain decimal digits.
 */
#include "common/option_checks.h"

#include "text/number_text.h"

namespace zov {

CLI::Validator NonEmpty(const std::string& What) {
    // What is captured by copy, since the validator is run long after this call has returned.
    return CLI::Validator(
        [What](std::string& Value) {
            return Value.empty() ? "an empty value is not " + What : std::string();
        },
        "");
}

namespace {

// A check that reads the value with Read and hands the number on as plain decimal, or
// refuses it with Refusal's text.
template <typename TRead, typename TRefusal>
CLI::Validator NumberCheck(TRead Read, TRefusal Refusal) {
    return CLI::Validator(
        [Read, Refusal](std::string& Value) {
            const auto number = Read(Value);
            if (!number) {
                return Refusal(Value);
            }
            // Written back so that the later conversion meets one form: 0x10 becomes 16, and 1.5
            // seconds becomes 1500.
            Value = std::to_string(*number);
            return std::string();
        },
        "");
}

}  // namespace

CLI::Validator WholeNumber(std::uint64_t Max) {
    return NumberCheck([Max](const std::string& Value) { return ReadWholeNumber(Value, Max); },
                       [Max](const std::string& Value) {
                           return "'" + Value + "' is not a whole number from 0 to " +
                                  std::to_string(Max) +
                                  " (decimal, or hexadecimal after 0x; no leading zero)";
                       });
}

CLI::Validator SecondsAsMilliseconds(std::uint32_t MaxMs) {
    return NumberCheck([MaxMs](const std::string& Value) { return ReadSecondsAsMs(Value, MaxMs); },
                       [MaxMs](const std::string& Value) {
                           // The limit is kept in milliseconds but named in seconds, so 60000
                           // reads as 60.
                           return "'" + Value + "' is not 0 or a number of seconds from 0.001 to " +
                                  std::to_string(MaxMs / 1000);
                       });
}

}  // namespace zov
