#pragma once

#include <cstdint>

#include <wx/event.h>
#include <wx/thread.h>

#include "Utilities/Callback.h"

class wxEventLoopBase;

// Runs work on the GUI thread. Any thread posts a Callback<bool>; the GUI thread's event
// loop calls it with false at its next turn. Items posted from one thread run in the order
// they were posted. The callback is cloned at the hand-over, so the caller may drop its own
// at once; texts inside its user data must be deep copies (MyString::DeepCopy).
//
// The executor is a registry singleton ("MainThreadExecutor"); it needs a running wx
// application, whose loop delivers the work.
class MainThreadExecutor : public wxEvtHandler {
public:
    MainThreadExecutor();
    ~MainThreadExecutor() override = default;
    MainThreadExecutor(const MainThreadExecutor&) = delete;
    MainThreadExecutor& operator=(const MainThreadExecutor&) = delete;

    // Queues a copy of `work` and returns at once; callable from any thread. Work still
    // queued when the executor is destroyed is dropped without running.
    static void PostCommand(const Callback<bool>& work);

    static const uint32_t id;

private:
    void OnCommand(wxThreadEvent& event);
    static MainThreadExecutor& GetInstance();
};

// Runs work on a new worker thread, in the background or while the calling GUI thread waits
// in a nested event loop (the interface keeps repainting and answering meanwhile). The work
// is called with false; it must not touch the interface and hands results back with
// MainThreadExecutor::PostCommand. An exception leaving the work is handled as the toolkit
// handles exceptions leaving a thread; a waiting caller still returns.
class SeparateThreadExecutor : public wxThread {
public:
    // Runs `work` on a new thread. With `wait`, called on the GUI thread, returns once the
    // work has ended; without, returns at once. Raises MyException ("SeparateThreadExecutor",
    // "ExecuteCommand", "Unable to start the thread") when no thread can be started, or
    // ("SeparateThreadExecutor", "ExecuteCommand", "No event loop to wait in") when waiting
    // without a toolkit application; the work has then not run. An exception of a GUI event
    // handler that ends the nested loop passes on once the work has ended.
    static void ExecuteCommand(const Callback<bool>& work, bool wait);

    ~SeparateThreadExecutor() override;
    SeparateThreadExecutor(const SeparateThreadExecutor&) = delete;
    SeparateThreadExecutor& operator=(const SeparateThreadExecutor&) = delete;

private:
    SeparateThreadExecutor(const Callback<bool>& work, bool wait);

    ExitCode Entry() override;
    // On the GUI thread: ends the nested loop (or keeps it from starting).
    void OnStopLoop(const bool& unused);

    Callback<bool> work;
    // The nested loop of the waiting mode: the application's own kind of loop (the GUI loop
    // in the program), made by its traits.
    wxEventLoopBase* loop = nullptr;
    bool wait;
    // GUI thread only: the stop request has been handled; the nested loop is in Run().
    bool stopped = false;
    bool loopRunning = false;
};
