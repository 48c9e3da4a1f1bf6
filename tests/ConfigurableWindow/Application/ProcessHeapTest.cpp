// The start-up heap policy, on glibc's own allocator: this program is built without the
// sanitizers, whose allocator replaces glibc's (and ignores mallopt).
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Application/ProcessHeap.h"

namespace {

using Application::kMmapThreshold;
using Application::kTrimThreshold;

// Allocates `total` bytes in blocks larger than the thread cache takes (so that every free
// reaches the heap), touches them, frees them all, and answers what then stays free at the top
// of the heap.
size_t KeptAfterFreeing(size_t total)
{
    constexpr size_t kBlock = 4096;
    std::vector<void*> blocks;
    blocks.reserve(total / kBlock);
    for (size_t done = 0; done < total; done += kBlock) {
        void* block = std::malloc(kBlock);
        std::memset(block, 1, kBlock);
        blocks.push_back(block);
    }
    // Free from the top down, so that each free merges into the top of the heap.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        std::free(*it);
    return mallinfo2().keepcost;
}

TEST(ProcessHeap, FreedResultsStayOnTheHeapUpToTheThreshold)
{
    ASSERT_TRUE(Application::TuneProcessHeap());
    ASSERT_TRUE(Application::TuneProcessHeap()) << "a second call";

    // 16 MiB freed by its caller stays for the next query (the default trims at 128 KiB).
    EXPECT_GE(KeptAfterFreeing(16u << 20), 16u << 20);
    // Beyond the threshold the heap is trimmed again.
    EXPECT_LE(KeptAfterFreeing(static_cast<size_t>(kTrimThreshold) + (16u << 20)),
              static_cast<size_t>(kTrimThreshold));
}

// A block the heap has no free room for extends the heap below the mapping threshold and is
// mapped from it on.
TEST(ProcessHeap, BlocksFromTheMappingThresholdAreMapped)
{
    ASSERT_TRUE(Application::TuneProcessHeap());
    struct Case {
        size_t size;
        bool mapped;
    };
    const Case cases[] = {
        {256u << 10, false},  // a result's outer array of 32,000 rows (mapped by default)
        {static_cast<size_t>(kMmapThreshold) - (64u << 10), false},
        {static_cast<size_t>(kMmapThreshold) + (64u << 10), true},
    };
    for (const Case& c : cases) {
        ::malloc_trim(0);
        ASSERT_GT(c.size, mallinfo2().fordblks) << "the heap has room for " << c.size << " bytes";
        const size_t before = mallinfo2().hblkhd;
        // Volatile, so that the compiler keeps the allocation that is measured.
        void* volatile block = std::malloc(c.size);
        std::memset(block, 1, c.size);
        const size_t mapped = mallinfo2().hblkhd - before;
        std::free(block);
        EXPECT_EQ(mapped >= c.size, c.mapped) << c.size << " bytes";
    }
}

}  // namespace
