#include "ConfigurableWindow/src/Application/ProcessHeap.h"

#include <malloc.h>

namespace Application {

bool TuneProcessHeap() {
    // glibc's default returns freed memory beyond 128 KiB at the top of the heap to the system
    // at once. A query result of 10,000 rows is about 8 MB of small blocks: freed by its caller,
    // it went back, and the next query took some 2,000 page faults to build the same result
    // again. What is kept is bounded by the largest result recently freed and by the threshold.
    // Setting any of these also fixes glibc's otherwise moving thresholds.
    bool ok = ::mallopt(M_TRIM_THRESHOLD, kTrimThreshold) == 1;
    // A growing heap is extended by this much beyond each request, in fewer system calls; what
    // a trim leaves at the top. Pages never touched cost no memory.
    ok = ::mallopt(M_TOP_PAD, kTopPad) == 1 && ok;
    // A block from 128 KiB (a result's outer array: one slot per row) that the heap has no
    // room for extends the heap, where freed memory is kept, rather than being mapped and
    // unmapped at each query. Larger ones (documents, images) are still mapped then, so the
    // heap does not grow by them.
    ok = ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold) == 1 && ok;
    return ok;
}

}  // namespace Application
