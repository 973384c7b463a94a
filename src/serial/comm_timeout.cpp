/*
 * Holds the process-wide wait limit, initialized before any dynamic initializer runs.
 */
#include "serial/comm_timeout.h"

namespace zov {

std::atomic<std::int32_t> CommTimeout{kDefaultCommTimeout};

}  // namespace zov
