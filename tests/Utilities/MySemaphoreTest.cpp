/*
 * Checks a counting semaphore whose copies are handles to one shared count. Get waits for a unit,
 * with a limit in milliseconds or without one for 0, TryGet never waits, and Release adds a unit
 * up to a fixed maximum. The tests first cover single handles and timing, then sharing between
 * handles and threads, and last a semaphore with an impossible initial count.
 */
#include "Utilities/MySemaphore.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(MySemaphoreTest, TimedGetOnEmptySemaphoreTimesOut)
{
    MySemaphore semaphore(0);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(semaphore.Get(100));
    const long long elapsed = MillisecondsSince(start);
    // The lower bound sits a little under 100 because elapsed is cut to whole milliseconds and
    // timers may round; the upper one leaves room for a loaded machine.
    EXPECT_GE(elapsed, 95);
    EXPECT_LT(elapsed, 5000);
}

TEST(MySemaphoreTest, TryGetTakesOnlyWhatIsThere)
{
    MySemaphore semaphore(2);
    EXPECT_TRUE(semaphore.TryGet());
    EXPECT_TRUE(semaphore.Get(100));
    EXPECT_FALSE(semaphore.TryGet());
    semaphore.Release();
    EXPECT_TRUE(semaphore.TryGet());
    EXPECT_FALSE(semaphore.TryGet());
}

TEST(MySemaphoreTest, DefaultHoldsOneUnit)
{
    MySemaphore semaphore;
    EXPECT_TRUE(semaphore.TryGet());
    EXPECT_FALSE(semaphore.TryGet());
}

TEST(MySemaphoreTest, UntimedGetWaitsForAnotherThreadsRelease)
{
    MySemaphore semaphore(0);
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        released = true;
        semaphore.Release();
    });
    // A limit of 0 means waiting without end, not returning at once. The flag is set before the
    // Release, so it must be true once this Get succeeds.
    EXPECT_TRUE(semaphore.Get(0));
    EXPECT_TRUE(released.load());
    releaser.join();
}

TEST(MySemaphoreTest, TimedGetIsWokenByRelease)
{
    MySemaphore semaphore(0);
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        semaphore.Release();
    });
    EXPECT_TRUE(semaphore.Get(60000));
    releaser.join();
}

TEST(MySemaphoreTest, ReleaseBeyondTheMaximumRaises)
{
    // Starting one below the maximum, the first Release reaches it and the second has to raise.
    MySemaphore semaphore(MySemaphore::MAXIMUM_COUNT - 1);
    semaphore.Release();
    try {
        semaphore.Release();
        FAIL() << "no exception";
    } catch (const MySemaphore::MySemaphoreError& error) {
        EXPECT_EQ(error.GetClassName(), "MySemaphore");
        EXPECT_EQ(error.GetFunctionName(), "Release");
        EXPECT_EQ(error.GetDescription(), "MySemaphore::Release() : An error occurred when releasing the semaphore ");
    }
    // The count stayed at the maximum.
    EXPECT_TRUE(semaphore.TryGet());
    // This fits again, because the TryGet above has just made room for one unit.
    semaphore.Release();
}

TEST(MySemaphoreTest, CopiesShareOneCount)
{
    MySemaphore first(0);
    MySemaphore copy(first);
    std::thread releaser([&copy] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        copy.Release();
    });
    EXPECT_TRUE(first.Get(0));
    releaser.join();
    // The unit released through copy was taken through first, so nothing is left for either
    // handle.
    EXPECT_FALSE(copy.TryGet());

    MySemaphore assigned(5);
    // Assignment drops the handle's own five units and joins the count of first, which is 0. The
    // one unit released next is taken through first, so the TryGet on assigned finds none.
    assigned = first;
    assigned.Release();
    EXPECT_TRUE(first.TryGet());
    EXPECT_FALSE(assigned.TryGet());
}

TEST(MySemaphoreTest, SemaphoreLivesWhileAnyHandleDoes)
{
    auto first = std::make_unique<MySemaphore>(1);
    MySemaphore copy(*first);
    first.reset();
    EXPECT_TRUE(copy.TryGet());
    copy.Release();
}

TEST(MySemaphoreTest, NeverLetsMoreThanItsCountIn)
{
    constexpr int kUnits = 3;
    MySemaphore semaphore(kUnits);
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                // A failed ASSERT only returns from this lambda, so it ends one thread's work and
                // not the whole test.
                ASSERT_TRUE(semaphore.Get(0));
                const int now = ++inside;
                int seen = mostInside.load();
                // Raises the recorded maximum without a lock. A failed exchange reloads seen: with
                // now = 3 and seen = 2, if another thread has stored 3 meanwhile, seen becomes 3
                // and the loop ends.
                while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                // The count goes down before the unit is given back. In the other order a waiting
                // thread could enter while this one is still counted, and inside could show 4 with
                // only 3 units.
                --inside;
                semaphore.Release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(mostInside.load(), kUnits);
    EXPECT_GE(mostInside.load(), 1);
}

// A semaphore that could not be created fails at its first use, with each operation's text.
struct InvalidUseCase {
    const char* function;
    const char* description;
    std::function<void(MySemaphore&)> use;
};

TEST(MySemaphoreTest, InvalidSemaphoreRaisesAtFirstUse)
{
    const InvalidUseCase cases[] = {
        {"Get", "MySemaphore::Get() : The semaphore was not properly initialised",
         [](MySemaphore& s) { s.Get(10); }},
        {"TryGet", "MySemaphore::TryGet() : The semaphore was not properly initialised",
         [](MySemaphore& s) { s.TryGet(); }},
        {"Release", "MySemaphore::Release() : The semaphore was not properly initialised",
         [](MySemaphore& s) { s.Release(); }},
    };
    // An initial count above the maximum does not raise here; the object is built and the error
    // waits for its first use.
    MySemaphore invalid(MySemaphore::MAXIMUM_COUNT + 1);
    MySemaphore copyOfInvalid(invalid);
    // The copy has to fail in the same way as its source. Each handle goes through all three
    // operations, so an earlier failure must not change what the later ones report.
    for (MySemaphore* semaphore : {&invalid, &copyOfInvalid}) {
        for (const InvalidUseCase& c : cases) {
            try {
                c.use(*semaphore);
                ADD_FAILURE() << c.function << ": no exception";
            } catch (const MySemaphore::MySemaphoreError& error) {
                EXPECT_EQ(error.GetClassName(), "MySemaphore");
                EXPECT_EQ(error.GetFunctionName(), c.function);
                EXPECT_EQ(error.GetDescription(), c.description);
            }
        }
    }
}

}  // namespace
