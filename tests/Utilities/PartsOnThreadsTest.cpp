#include "Utilities/PartsOnThreads.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// What one call did: how often each part ran and on which threads.
struct PartCalls {
    explicit PartCalls(uint32_t parts) : counts(parts) {}
    void Run(uint32_t part)
    {
        // Long enough that the parts overlap when they run at once.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++counts[part];
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        if (part == 0)
            partZero = std::this_thread::get_id();
    }
    void ExpectEveryPartOnce(const char* where) const
    {
        for (size_t part = 0; part < counts.size(); ++part)
            EXPECT_EQ(counts[part].load(), 1) << where << ", part " << part;
    }

    std::vector<std::atomic<int>> counts;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::thread::id partZero;
};

// Calls one after the other, with more and fewer parts than the threads kept so far, so that
// threads are added between calls and some sit a call out.
TEST(PartsOnThreads, EveryPartRunsOnceAndTheCallerWaitsForAll)
{
    for (const uint32_t parts : {0u, 1u, 4u, 2u, 7u, 4u, 1u, 4u}) {
        for (int round = 0; round < 50; ++round) {
            PartCalls calls(parts);
            RunInParts(parts, [&calls](uint32_t part) { calls.Run(part); });
            calls.ExpectEveryPartOnce("consecutive calls");
            if (parts == 0)
                continue;
            EXPECT_EQ(calls.partZero, std::this_thread::get_id()) << parts << " parts";
            EXPECT_EQ(calls.threads.size(), parts) << parts << " parts: one thread each";
        }
    }
}

// A part that splits its own work, and callers on two threads at once: whoever finds the kept
// threads in use gets threads of its own, and nobody waits for anybody else's call.
TEST(PartsOnThreads, CallsThatMeetDoNotWaitForEachOther)
{
    PartCalls outer(4);
    std::vector<std::unique_ptr<PartCalls>> inner;
    for (int part = 0; part < 4; ++part)
        inner.push_back(std::make_unique<PartCalls>(3));
    RunInParts(4, [&](uint32_t part) {
        RunInParts(3, [&inner, part](uint32_t sub) { inner[part]->Run(sub); });
        outer.Run(part);
    });
    outer.ExpectEveryPartOnce("outer call");
    for (const auto& calls : inner)
        calls->ExpectEveryPartOnce("inner call");

    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int caller = 0; caller < 3; ++caller) {
        callers.emplace_back([&wrong] {
            for (int round = 0; round < 100; ++round) {
                PartCalls calls(4);
                RunInParts(4, [&calls](uint32_t part) { calls.Run(part); });
                for (const std::atomic<int>& count : calls.counts)
                    wrong += count.load() != 1 ? 1 : 0;
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
