// Checks of command-line option values, the same in every tool: a name is never empty,
// a whole number is decimal or 0x hexadecimal, a time is 0 or at least 1 ms.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace zov {

// Refuses an empty value: on a command line it is a script's empty variable, never "the
// default". What names the expected value in the message ("a file name").
CLI::Validator NonEmpty(const std::string& What);

// Decimal or 0x hexadecimal up to Max, handed on as decimal; anything else is refused.
CLI::Validator WholeNumber(std::uint64_t Max);

// Seconds, handed on as whole milliseconds: 0 or from 1 ms to MaxMs, finite.
CLI::Validator SecondsAsMilliseconds(std::uint32_t MaxMs);

}  // namespace zov
