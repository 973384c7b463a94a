/*
 * Drops every exception and lets an empty function pass as nothing to do.
 */
#include "handover/run_guarded.h"

namespace zov {

void RunGuarded(const std::function<void()>& Routine) {
    try {
        if (Routine) {
            Routine();
        }
    } catch (...) {
    }
}

}  // namespace zov
