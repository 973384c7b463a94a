// The four commands of zovimg; each returns the process exit code and writes its
// result to Out and every problem, once, to Err.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "app/run_outcome.h"

namespace zov {

struct TPackArguments {
    std::string Input;  // Intel HEX, S-records, or a raw binary when Address is given
    std::optional<std::uint32_t> Address;  // where a raw binary's first byte goes
    std::string Output;                    // container
    std::string Version;
    std::optional<std::int64_t> BuildTime;  // now when absent
    std::string KindCode = "00";
    std::optional<std::uint64_t> Seed;
};

inline constexpr int kExitRefused = kExitFailed;  // bad input, or a refused container

int RunPack(const TPackArguments& Arguments, std::ostream& Out, std::ostream& Err);
int RunInspect(const std::string& File, bool Json, std::ostream& Out, std::ostream& Err);
int RunUnpack(const std::string& File, const std::string& Output, std::ostream& Out,
              std::ostream& Err);
int RunCheck(const std::string& File, std::ostream& Out, std::ostream& Err);

}  // namespace zov
