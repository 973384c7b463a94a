#include "common/tool_conventions.h"

namespace zov {

std::string ToolVersion(const std::string& Tool) {
    return Tool + " " + ZOV_VERSION;
}

void ToolConventions(CLI::App& App, const std::string& Tool, const std::string& VersionFlags) {
    if (!VersionFlags.empty()) {
        App.set_version_flag(VersionFlags, ToolVersion(Tool),
                             "Print the program's version and exit");
    }
    // A script's log then says which program refused its command line.
    App.failure_message([Tool](const CLI::App*, const CLI::Error& Error) {
        return Tool + ": " + Error.what() + " (see --help)\n";
    });
}

}  // namespace zov
