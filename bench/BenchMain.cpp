// The main of the benchmark programs. The process heap is tuned first, as the program's own
// start-up tunes it, so that each figure and its raw counterpart run in one process under the
// allocator settings the program runs with.
#include <benchmark/benchmark.h>

#include "ConfigurableWindow/src/Application/ProcessHeap.h"

int main(int argc, char** argv)
{
    Application::TuneProcessHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
