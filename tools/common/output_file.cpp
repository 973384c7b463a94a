/*
 * Routes a tool's output either to the given stream, for the name "-", or to the system's file
 * writer. OutputFileProblem can be asked before the work starts; WriteOutputFile does not rely on
 * it and turns a reason for failure into an exception.
 */
#include "common/output_file.h"

#include <stdexcept>

#include "common/output_target.h"

namespace zov {

std::optional<std::string> OutputFileProblem(const std::string& Path) {
    if (Path == kStandardOutputName) {
        return std::nullopt;
    }
    std::string problem = TargetProblem(Path);
    if (problem.empty()) {
        return std::nullopt;
    }
    return problem;
}

void WriteOutputFile(const std::string& Path, std::string_view Bytes, std::ostream& Stdout) {
    std::string problem;
    if (Path == kStandardOutputName) {
        Stdout.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
        // Buffered bytes may fail only when they are pushed out, so the flush must come before the
        // stream's state is tested.
        Stdout.flush();
        if (!Stdout) {
            problem = "standard output failed";
        }
    } else {
        problem = WriteThroughFreshFile(Path, Bytes);
    }
    if (!problem.empty()) {
        throw std::runtime_error("cannot write " + Path + ": " + problem);
    }
}

}  // namespace zov
