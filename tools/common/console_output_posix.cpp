/*
 * Leaves the terminal untouched, so creating and destroying the object change nothing.
 */
#include "common/console_output.h"

namespace zov {

TConsoleOutput::TConsoleOutput() = default;

TConsoleOutput::~TConsoleOutput() = default;

}  // namespace zov
