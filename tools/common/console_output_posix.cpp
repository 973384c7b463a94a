/*
 * Builds a console object that leaves the POSIX terminal untouched.
 */
#include "common/console_output.h"

namespace zov {

// Empty but complete, as the deleter of FStreams requires.
class TConsoleStreams {};

TConsoleOutput::TConsoleOutput() = default;

TConsoleOutput::~TConsoleOutput() = default;

}  // namespace zov
