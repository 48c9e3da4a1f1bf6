#pragma once

// The start and the end of the main of a benchmark program that needs the toolkit (a display:
// xvfb-run). BenchMain.cpp is the main of the others.
#include <chrono>
#include <functional>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Application/ProcessHeap.h"

// Tunes the process heap as the program's start-up does, reads the benchmark flags, then
// starts a plain wxApp. False when the run must end with status 1: a flag is unknown, or the
// toolkit cannot start (no display).
inline bool StartGuiBenchmark(int& argc, char** argv)
{
    Application::TuneProcessHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    wxApp::SetInstance(new wxApp);
    return wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
}

// Ends what StartGuiBenchmark started, once every window is gone.
inline void EndGuiBenchmark()
{
    wxTheApp->OnExit();
    wxEntryCleanup();
}

// The whole main of a program whose benchmarks leave no window behind: start, run every
// selected benchmark with the toolkit's log silent, run `release` (when given: what must go
// before the toolkit and the static objects do), end. The process status.
inline int RunGuiBenchmarks(int& argc, char** argv, void (*release)() = nullptr)
{
    if (!StartGuiBenchmark(argc, argv))
        return 1;
    wxLog::EnableLogging(false);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (release != nullptr)
        release();
    EndGuiBenchmark();
    return 0;
}

// A list control's own drawing window: the tallest of its children, the other being its header.
inline wxWindow* LinesWindow(wxWindow& list)
{
    wxWindow* lines = nullptr;
    for (wxWindow* child : list.GetChildren())
        if (lines == nullptr || child->GetSize().y > lines->GetSize().y)
            lines = child;
    return lines;
}

// Runs the event loop, idle time included, as the program's loop runs it, until `done` holds
// (10 s at most); false when it never did.
inline bool RunLoopUntil(const std::function<bool()>& done)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        if (loop.Pending()) {
            loop.Dispatch();
            continue;
        }
        wxTheApp->ProcessPendingEvents();
        if (!wxTheApp->ProcessIdle())
            loop.DispatchTimeout(1);
    }
    return true;
}
