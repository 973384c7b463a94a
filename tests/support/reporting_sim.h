// The simulator as the end-to-end tests start it: a child process that keeps a report and
// a memory dump, read back once it has ended.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/intel_hex.h"
#include "support/child_process.h"
#include "support/demo_image.h"
#include "support/file_text.h"
#include "support/sim_process.h"

namespace zov::test {

struct TReportingSim {
    std::unique_ptr<TChildProcess> Process;
    std::string Port;  // empty when none came (the test has failed then)
    std::filesystem::path Report;
    std::filesystem::path Dump;
};

// Simulator (the test's ZOVSIM_PATH) with --report Report and --dump Dump, then Options.
inline TReportingSim StartReportingSim(const std::string& Simulator,
                                       const std::filesystem::path& Report,
                                       const std::filesystem::path& Dump,
                                       const std::vector<std::string>& Options = {}) {
    std::vector<std::string> argv = {Simulator, "--report", Report.string(), "--dump",
                                     Dump.string()};
    argv.insert(argv.end(), Options.begin(), Options.end());
    TSimProcess started = StartSimulator(argv);
    return {std::move(started.Process), started.Port, Report, Dump};
}

// A simulator's report; an empty object when it wrote none.
inline nlohmann::json SimReport(const std::filesystem::path& Report) {
    const std::string text = ReadFile(Report);
    return text.empty() ? nlohmann::json::object() : nlohmann::json::parse(text);
}

// What a memory dump says the device holds.
inline THexImage DumpedMemory(const std::filesystem::path& Dump) {
    return ReadIntelHex(ReadFile(Dump));
}

}  // namespace zov::test
