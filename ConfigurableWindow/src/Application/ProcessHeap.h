#pragma once

namespace Application {

// Sets the C library allocator's heap policy for the life of the process. The first call of
// start-up, before any thread or large allocation exists (RunHelperModes makes it first;
// programs that do not go through it, such as the benchmarks, call it first in main()).
//
// The policy keeps up to kTrimThreshold of freed memory at the top of the heap, and serves
// blocks below kMmapThreshold from the heap, so that a large query result freed by its caller
// is reused by the next query rather than returned to the system and faulted in again. A block
// of kMmapThreshold or more that the heap has no free room for is mapped on its own and
// returns to the system when freed.
//
// Returns true when glibc's allocator took every setting; false when another allocator serves
// malloc (a sanitizer's, for example), which then keeps its own policy. Calling it again is
// harmless.
bool TuneProcessHeap();

// The fixed settings TuneProcessHeap applies, in bytes.
inline constexpr int kTrimThreshold = 64 << 20;
inline constexpr int kTopPad = 1 << 20;
inline constexpr int kMmapThreshold = 4 << 20;

}  // namespace Application
