#include "wizard/startup_args.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace zov {

namespace {

std::string UpperPrefix(const std::string& Argument) {
    std::string prefix = Argument.substr(0, 2);
    for (char& c : prefix) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return prefix;
}

}  // namespace

bool IsWholeNumberAboveZero(const std::string& Text) {
    const char* first = Text.data();
    const char* last = first + Text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    if (first == last || !std::isdigit(static_cast<unsigned char>(*first))) {
        return false;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && value > 0;
}

TStartupArgs ReadStartupArgs(const std::vector<std::string>& Arguments, const TFileExists& Exists) {
    TStartupArgs args;
    for (const std::string& argument : Arguments) {
        const std::string prefix = UpperPrefix(argument);
        const std::string value = argument.size() > 2 ? argument.substr(2) : std::string();
        if (prefix == "P=" && !value.empty() && Exists(value)) {
            args.ImagePath = value;
        } else if (prefix == "C=" && IsWholeNumberAboveZero(value)) {
            // Accepted; nothing depends on it.
        } else {
            if (prefix == "P=" && !value.empty()) {
                args.Missing.push_back(value);
            }
            args.Ignored.push_back(argument);
        }
    }
    return args;
}

std::vector<std::string> ArgumentsOf(int Argc, const char* const* Argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < Argc; ++i) {
        arguments.emplace_back(Argv[i]);
    }
    return arguments;
}

}  // namespace zov
