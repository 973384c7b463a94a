// How every hand-over runs a routine on the user interface thread: a failing routine must
// not take the loop down with it, as in the toolkit's dispatch.
#pragma once

#include <functional>

namespace zov {

// Runs Routine, if any, and drops whatever it throws.
void RunGuarded(const std::function<void()>& Routine);

}  // namespace zov
