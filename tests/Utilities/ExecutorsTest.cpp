/*
 * Tests the two executors: one queues work for the GUI thread, the other runs work on a thread of
 * its own, with or without waiting for it. The test thread plays the GUI thread, so posted work
 * runs only while it processes events, which RunLoopUntil does for a limited time. Work is a
 * Callback<bool> made of a plain function and a piece of bound data, through which results come
 * back. Each test has its own registry, and destroying that registry destroys the executor and
 * what it still queues.
 */
#include "Utilities/Executors.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "Utilities/MyStaticInitialisator.h"
#include "tests/Utilities/EventLoopTestSupport.h"

namespace {

using namespace std::chrono_literals;

// Runs an event loop of the application's kind on this (the GUI) thread until `done` holds
// or `limit` passes; true when `done` held.
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms)
{
    return testsupport::RunEventLoopUntil(done, limit);
}

// Has no lock: the entries are added on the GUI thread, and the one read from a worker happens
// while that thread is blocked in join.
struct Record {
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::vector<bool> arguments;
};

// The bound pair holds a pointer to the Record, not a copy, so the Record has to outlive the
// posted work. The int tells the posts apart.
void Note(const bool& argument, std::pair<Record*, int>& data)
{
    data.first->order.push_back(data.second);
    data.first->threads.push_back(std::this_thread::get_id());
    data.first->arguments.push_back(argument);
}

class ExecutorsTest : public testing::Test {
protected:
    // A fresh registry for each test keeps queued work from passing from one test to the next.
    std::unique_ptr<MyStaticInitialisator> registry = std::make_unique<MyStaticInitialisator>();
    const std::thread::id gui = std::this_thread::get_id();
};

TEST_F(ExecutorsTest, PostedWorkRunsOnTheGuiThreadInPostingOrder)
{
    Record record;
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            MainThreadExecutor::PostCommand(Callback<bool>(&Note, std::make_pair(&record, i)));
        // Nothing ran while posting: the GUI thread is not processing events yet.
        posted = record.order.empty();
    });
    // Blocking here processes no events, so none of the 50 commands can run before the loop below
    // starts.
    worker.join();
    EXPECT_TRUE(posted.load());
    ASSERT_TRUE(RunLoopUntil([&] { return record.order.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(record.order[i], i);
        EXPECT_EQ(record.threads[i], gui);
        EXPECT_FALSE(record.arguments[i]);
    }
}

TEST_F(ExecutorsTest, EmptyWorkDoesNothingAndStillEndsTheWait)
{
    Record record;
    MainThreadExecutor::PostCommand(Callback<bool>());
    MainThreadExecutor::PostCommand(Callback<bool>(&Note, std::make_pair(&record, 1)));
    // The second command is the proof: it runs only if the empty one before it was taken off the
    // queue without stopping it.
    EXPECT_TRUE(RunLoopUntil([&] { return record.order.size() == 1; }));
    // The check is that this call returns at all; a wait that needed real work to end it would
    // hang here.
    SeparateThreadExecutor::ExecuteCommand(Callback<bool>(), true);
}

TEST_F(ExecutorsTest, WaitingReturnsAfterTheWorkWhileTheGuiKeepsRunning)
{
    std::atomic<bool> ended{false};
    std::thread::id workThread;
    int ticks = 0;
    wxEvtHandler handler;
    wxTimer timer(&handler);
    handler.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(10);
    // Captures by reference, so it cannot become a plain function pointer. The callback gets its
    // address as data instead, and a captureless lambda calls it. This relies on the waiting form
    // of the call, which keeps these locals alive until the work has ended.
    const auto work = [&] {
        workThread = std::this_thread::get_id();
        std::this_thread::sleep_for(300ms);
        ended = true;
    };
    using Work = decltype(work);
    SeparateThreadExecutor::ExecuteCommand(
        Callback<bool>(+[](const bool&, Work*& w) { (*w)(); }, const_cast<Work*>(&work)), true);
    timer.Stop();
    EXPECT_TRUE(ended.load());
    EXPECT_NE(workThread, gui);
    // 300 ms of work with a 10 ms timer allows about 30 ticks; asking for 5 leaves room for a slow
    // machine.
    EXPECT_GE(ticks, 5);  // timer events were handled during the wait
}

TEST_F(ExecutorsTest, WorkThatEndsAtOnceOrRaisesStillEndsTheWait)
{
    std::atomic<int> runs{0};
    SeparateThreadExecutor::ExecuteCommand(
        Callback<bool>(+[](const bool&, std::atomic<int>*& n) { ++*n; }, &runs), true);
    SeparateThreadExecutor::ExecuteCommand(
        Callback<bool>(
            +[](const bool&, std::atomic<int>*& n) {
                ++*n;
                // An exception that leaves a thread's function ends the whole program, so it has
                // to be caught on the worker, and the waiting call must still be released.
                throw std::runtime_error("work failed");
            },
            &runs),
        true);
    EXPECT_EQ(runs.load(), 2);
}

TEST_F(ExecutorsTest, BackgroundWorkRunsOnAfterTheCallReturns)
{
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // Bound by value, so the work holds its own share of the future and the flag and does not
    // depend on this test's locals.
    struct Shared {
        std::shared_future<void> opened;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    SeparateThreadExecutor::ExecuteCommand(Callback<bool>(
                                               +[](const bool&, Shared& s) {
                                                   s.opened.wait();
                                                   *s.finished = true;
                                               },
                                               Shared{opened, finished}),
                                           false);
    // Returned while the work is still blocked on the gate.
    EXPECT_FALSE(finished->load());
    gate->set_value();
    // Polling with a time limit turns work that never finishes into a failed check instead of a
    // test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!finished->load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(finished->load());
    // Let the detached thread finish deleting itself before the test ends.
    std::this_thread::sleep_for(50ms);
}

TEST_F(ExecutorsTest, WorkQueuedWhenTheExecutorGoesIsFreedWithoutRunning)
{
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    MainThreadExecutor::PostCommand(
        Callback<bool>(+[](const bool&, std::shared_ptr<int>& value) { ++*value; }, alive));
    // Drops the test's own reference, so from here the weak pointer tells whether the queued
    // callback still exists.
    alive.reset();
    EXPECT_FALSE(watch.expired());  // the queued copy holds it
    registry.reset();               // destroys the executor with the work still queued
    EXPECT_TRUE(watch.expired());
}

}  // namespace
