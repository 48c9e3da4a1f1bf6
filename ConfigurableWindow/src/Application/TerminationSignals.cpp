#include "ConfigurableWindow/src/Application/TerminationSignals.h"

#include <glib-unix.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "Utilities/EventGuard.h"
#include "Utilities/MyException.h"
#include "Utilities/Platform/ChildGroup.h"
#include "Utilities/Platform/TerminationRequest.h"

namespace Application {

namespace {

std::atomic<bool (*)()> g_onRequest{nullptr};
bool g_watching = false;
// Whether a signal came already: a second one ends the process at once. The session manager's
// request before it is no signal (the system's SIGTERM often follows a logout).
std::atomic<bool> g_signalled{false};

// A GLib source's callback: an error goes to the event loop's guard, and the request is asked
// again at the next turn.
gboolean RunOnRequest(gpointer)
{
    bool (*const onRequest)() = g_onRequest.load();
    bool done = onRequest == nullptr;
    if (!done)
        EventGuard::Run([&] { done = onRequest(); });
    return done ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void AskOnGuiThread()
{
    // Below the toolkit's layout and drawing, above its idle work: a box's loop that turns
    // runs it too.
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &RunOnRequest, nullptr, nullptr);
}

// The line is written on a thread of its own: the log's locks may be held by a thread that
// does not give them back soon, and the watch must stay free for the next signal.
std::future<void> LogAside(MyException::LogLevel_t level, std::string text)
{
    auto written = std::make_shared<std::promise<void>>();
    std::future<void> done = written->get_future();
    std::thread([written, level, text = std::move(text)] {
        MyException::Log("Application", level, MyString("%s", text.c_str()));
        written->set_value();
    }).detach();
    return done;
}

// On the watch's thread: no signal handler's limits apply here.
gboolean OnSignal(gpointer data)
{
    const int signal = GPOINTER_TO_INT(data);
    // The flag belongs to the request standing: a request ended (a new start in the same
    // process) leaves the next signal a first one.
    if (Platform::TerminationRequested() && g_signalled.exchange(true)) {
        const auto started = std::chrono::steady_clock::now();
        std::future<void> logged = LogAside(
            MyException::ERROR, "Application : signal " + std::to_string(signal) + " while the program ends : it stops at once");
        // What the scripts started goes with the program, meanwhile.
        Platform::EndChildGroup();
        logged.wait_until(started + std::chrono::seconds(1));
        std::_Exit(1);
    }
    const bool first = !Platform::TerminationRequested();
    if (first) {
        g_signalled.store(true);
        Platform::RequestTermination();
        AskOnGuiThread();
    }
    LogAside(MyException::INFO, "Application : signal " + std::to_string(signal) + ", the program ends");
    // The scripts' commands end now: the GUI thread may be waiting for one, and the exit must
    // not wait for a pipe a script holds.
    if (first)
        Platform::EndChildGroup();
    return G_SOURCE_CONTINUE;
}

}  // namespace

void RequestTerminationAsSignalsDo()
{
    if (Platform::TerminationRequested())
        return;
    g_signalled.store(false);
    Platform::RequestTermination();
    if (g_watching)
        AskOnGuiThread();
}

void WatchTerminationSignals(bool (*onRequest)())
{
    g_onRequest.store(onRequest);
    if (g_watching)
        return;
    g_watching = true;
    GMainContext* context = g_main_context_new();
    // The sources install GLib's handlers now: a signal from here on is never lost.
    for (const int signal : {SIGTERM, SIGINT}) {
        GSource* source = g_unix_signal_source_new(signal);
        g_source_set_callback(source, &OnSignal, GINT_TO_POINTER(signal), nullptr);
        g_source_attach(source, context);
        g_source_unref(source);
    }
    // Lives with the process.
    std::thread([context] {
        g_main_context_push_thread_default(context);
        for (;;)
            g_main_context_iteration(context, TRUE);
    }).detach();
}

}  // namespace Application
