#pragma once

#include <sys/types.h>

#include <vector>

namespace Platform {

// The children of `pid` (those of each of its threads), as the kernel lists them under
// /proc/<pid>/task/<thread>/children at the time of the call: at most `capacity` of them in
// `children`; answers how many it found, which may be more than it stored. A process ending or
// reparented meanwhile may be missed or listed. Async-signal-safe: no allocation, no lock; a
// process gone or unreadable has none.
int ChildrenOf(pid_t pid, pid_t* children, int capacity) noexcept;

// Every process below `root` (its children, theirs, and so on; `root` itself not), walked from
// `root` down through ChildrenOf, so that the cost follows the processes below it, not the
// system's. `withEnded` keeps the processes that ended and wait to be reaped. Uses the C library
// alone (a helper program links it as it is); raises nothing but the allocator's errors.
std::vector<pid_t> ProcessesBelow(pid_t root, bool withEnded);

}  // namespace Platform
