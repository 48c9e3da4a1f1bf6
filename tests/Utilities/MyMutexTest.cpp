/*
 * Checks a mutex that its owner may take again only when its latest successful Get allowed
 * nesting, and the scoped lock built on it. The mutex acts as a stack of holds: a Get pushes one
 * with its flag, a Release pops one, and other threads get in only when the stack is empty.
 * Single-thread tests follow that stack step by step, and later ones add competing threads and a
 * release that fails in a destructor.
 */
#include "Utilities/MyMutex.h"

#include <atomic>
#include <chrono>
#include <ostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// True when `mutex` is free: a release by its (former) owner is refused.
bool IsFree(const MyMutex& mutex)
{
    // The probe is not neutral: if the calling thread holds the mutex, it gives up one hold and
    // returns false. It also returns true while another thread is the owner, so call it once other
    // threads are done.
    try {
        mutex.Release();
        return false;
    } catch (const MyMutex::DoesNotOwnMutex&) {
        return true;
    }
}

// A sequence of Gets on one thread with their nesting flags: which Get is refused (if any),
// and how many Gets the thread then holds.
struct NestingCase {
    const char* name;
    std::vector<bool> flags;
    int refusedAt;  // index into flags, -1 when every Get succeeds
    int depth;
    bool inRecursion;
};

// Shown by its name in test listings.
void PrintTo(const NestingCase& c, std::ostream* os)
{
    *os << c.name;
}

class MyMutexNestingTest : public ::testing::TestWithParam<NestingCase> {};

TEST_P(MyMutexNestingTest, GetsAreAllowedByTheLatestFlag)
{
    const NestingCase& c = GetParam();
    MyMutex mutex;
    // The loop ends at the refused Get, so depth counts the Gets before it. In {true, false, true}
    // the third is refused because the second passed false, which leaves two holds.
    for (size_t i = 0; i < c.flags.size(); ++i) {
        if (static_cast<int>(i) == c.refusedAt) {
            EXPECT_THROW(mutex.Get(c.flags[i]), MyMutex::RecursiveGet) << "Get " << i;
            break;
        }
        mutex.Get(c.flags[i]);
    }
    // This has to come before the loop below, whose IsFree calls release the holds one by one.
    EXPECT_EQ(mutex.IsInRecursion(), c.inRecursion);
    for (int i = 0; i < c.depth; ++i) {
        EXPECT_FALSE(IsFree(mutex)) << "release " << i;
    }
    EXPECT_TRUE(IsFree(mutex));
}

// A Get's own flag does not decide whether it succeeds, only whether the next one may: {false,
// true} fails at the second Get, {true, false} does not.
INSTANTIATE_TEST_SUITE_P(
    Sequences, MyMutexNestingTest,
    ::testing::Values(NestingCase{"Single", {false}, -1, 1, false},
                      NestingCase{"NestedTwice", {true, true}, -1, 2, true},
                      NestingCase{"NoNestingThenNesting", {false, true}, 1, 1, false},
                      NestingCase{"NoNestingTwice", {false, false}, 1, 1, false},
                      NestingCase{"NestingThenNone", {true, false}, -1, 2, true},
                      NestingCase{"NestingThenNoneThenNesting", {true, false, true}, 2, 2, true},
                      NestingCase{"NestingThenNoneThenNone", {true, false, false}, 2, 2, true},
                      NestingCase{"DeepNesting", {true, true, true, true, false}, -1, 5, true}),
    [](const ::testing::TestParamInfo<NestingCase>& info) { return info.param.name; });

TEST(MyMutexTest, RecursionEndsWithTheSecondRelease)
{
    MyMutex mutex;
    mutex.Get(true);
    EXPECT_FALSE(mutex.IsInRecursion());
    mutex.Get(true);
    EXPECT_TRUE(mutex.IsInRecursion());
    mutex.Release();
    EXPECT_FALSE(mutex.IsInRecursion());
    mutex.Release();
    EXPECT_TRUE(IsFree(mutex));
}

TEST(MyMutexTest, RefusedGetCanBeTakenAgainAfterARelease)
{
    MyMutex mutex;
    mutex.Get(true);
    mutex.Get(false);
    // The hold on top was taken with false, so even a nesting Get is refused. The refusal adds no
    // hold, and the next Release pops the false one.
    EXPECT_THROW(mutex.Get(true), MyMutex::RecursiveGet);
    mutex.Release();
    mutex.Get(false);  // the top of the stack allows nesting again
    mutex.Release();
    mutex.Release();
    EXPECT_TRUE(IsFree(mutex));
}

TEST(MyMutexTest, ExceptionTexts)
{
    MyMutex mutex;
    try {
        mutex.Release();
        FAIL() << "no exception";
    } catch (const MyMutex::DoesNotOwnMutex& error) {
        EXPECT_EQ(error.GetClassName(), "My_Mutex");
        EXPECT_EQ(error.GetFunctionName(), "Release");
        EXPECT_EQ(error.GetDescription(),
                  "MyMutex::Release : trying to release a mutex that is not owned by the thread");
    }
    mutex.Get(false);
    try {
        mutex.Get(false);
        FAIL() << "no exception";
    } catch (const MyMutex::RecursiveGet& error) {
        EXPECT_EQ(error.GetClassName(), "My_Mutex");
        EXPECT_EQ(error.GetFunctionName(), "Get");
        EXPECT_EQ(error.GetDescription(),
                  "MyMutex::Get : a thread that has already the mutex tried to take it again");
    }
    mutex.Release();
}

TEST(MyMutexTest, ReleaseByAnotherThreadIsRefusedAndLeavesTheHold)
{
    MyMutex mutex;
    mutex.Get(true);
    mutex.Get(true);
    // A plain bool is enough here, because join() makes the other thread's write visible before it
    // is read.
    bool refused = false;
    std::thread other([&] {
        try {
            mutex.Release();
        } catch (const MyMutex::DoesNotOwnMutex&) {
            refused = true;
        }
    });
    other.join();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(mutex.IsInRecursion());
    mutex.Release();
    mutex.Release();
    EXPECT_TRUE(IsFree(mutex));
}

TEST(MyMutexTest, OtherThreadWaitsUntilEveryGetIsReleased)
{
    MyMutex mutex;
    mutex.Get(true);
    mutex.Get(true);
    std::atomic<bool> taken{false};
    std::thread other([&] {
        mutex.Get(false);
        taken = true;
        mutex.Release();
    });
    // The pause gives the other thread time to reach its Get. If it starts late, taken is still
    // false, so a slow machine cannot make this check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken.load());
    mutex.Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken.load());
    mutex.Release();
    other.join();
    EXPECT_TRUE(taken.load());
    EXPECT_TRUE(IsFree(mutex));
}

TEST(MyMutexTest, GuardsACounterAcrossThreads)
{
    MyMutex mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // The outer lock passes true so that the inner one can be taken. They are
                // destroyed in reverse order, and the mutex stays held until the outer one goes.
                MyMutexAutoLock outer(mutex, true);
                MyMutexAutoLock inner(mutex, false);
                // Reading and writing in separate steps on a non-atomic counter means that two
                // threads inside together could lose an increment and end below 8000.
                const long seen = counter;
                counter = seen + 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4 * 2000);
    EXPECT_TRUE(IsFree(mutex));
}

TEST(MyMutexAutoLockTest, HoldsForTheScope)
{
    MyMutex mutex;
    {
        MyMutexAutoLock lock(mutex, true);
        {
            MyMutexAutoLock nested(mutex, false);
            EXPECT_TRUE(mutex.IsInRecursion());
            // The constructor raises, so no destructor runs for this lock and no hold is popped
            // for it; nested still owns the second one.
            EXPECT_THROW(MyMutexAutoLock refused(mutex, true), MyMutex::RecursiveGet);
        }
        EXPECT_FALSE(mutex.IsInRecursion());
    }
    EXPECT_TRUE(IsFree(mutex));
}

TEST(MyMutexAutoLockTest, FailedFinalReleaseEndsTheProgram)
{
    // The threadsafe style runs the death test in a freshly started process, which suits a program
    // whose other tests start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The explicit Release takes the only hold, so the lock's destructor has nothing left to
    // release, and that failure ends the process instead of reaching a handler.
    EXPECT_DEATH(
        {
            MyMutex mutex;
            MyMutexAutoLock lock(mutex, false);
            mutex.Release();
        },
        "");
}

}  // namespace
