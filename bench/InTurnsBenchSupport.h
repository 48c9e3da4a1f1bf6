#pragma once

// A program path and its raw counterpart timed in one benchmark, in turns.
#include <chrono>
#include <ctime>

#include <benchmark/benchmark.h>

namespace inturns {

inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `program` and `raw` once each per iteration, each going first every other time, so
// that both meet the same load, each after an untimed `prepare()`; reports the counters "ratio"
// (elapsed time) and "cpu_ratio" (this thread's CPU time, which a busy machine disturbs less),
// the program's over the raw one's. Either timed callable returns false to fail the run with
// `error`.
template <class Prepare, class Program, class Raw>
void RunInTurnsEachAfter(benchmark::State& state, Prepare&& prepare, Program&& program, Raw&& raw,
                         const char* error = "wrong result")
{
    using Clock = std::chrono::steady_clock;
    double elapsed[2] = {0, 0};
    double cpu[2] = {0, 0};
    bool programFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const int side = programFirst == (turn == 0) ? 0 : 1;
            prepare();
            const auto start = Clock::now();
            const double startCpu = ThreadSeconds();
            const bool ok = side == 0 ? program() : raw();
            cpu[side] += ThreadSeconds() - startCpu;
            elapsed[side] += std::chrono::duration<double>(Clock::now() - start).count();
            if (!ok) {
                state.SkipWithError(error);
                return;
            }
        }
        programFirst = !programFirst;
    }
    if (elapsed[1] > 0 && cpu[1] > 0) {
        state.counters["ratio"] = elapsed[0] / elapsed[1];
        state.counters["cpu_ratio"] = cpu[0] / cpu[1];
    }
}

// The same with nothing to prepare.
template <class Program, class Raw>
void RunInTurns(benchmark::State& state, Program&& program, Raw&& raw, const char* error = "wrong result")
{
    RunInTurnsEachAfter(state, [] {}, program, raw, error);
}

}  // namespace inturns
