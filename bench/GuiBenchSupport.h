#pragma once

// The start and the end of the main of a benchmark program that needs the toolkit (a display:
// xvfb-run). BenchMain.cpp is the main of the others.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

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
