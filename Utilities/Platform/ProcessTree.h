#pragma once

#include <sys/types.h>

#include <vector>

namespace Platform {

// Every process below `root` (its children, theirs, and so on; `root` itself not), from the
// parents the kernel lists under /proc at the time of the call: a process started or reparented
// meanwhile may be missed. `withEnded` keeps the processes that ended and wait to be reaped.
// Uses the C library alone (a helper program links it as it is); raises nothing, and an
// unreadable /proc gives none.
std::vector<pid_t> ProcessesBelow(pid_t root, bool withEnded);

}  // namespace Platform
