#pragma once
// Times a piece of engine work and its baseline alternately in every iteration, so that both see
// the same machine load: the iteration time is the work's, and the counters tell the baseline's
// time per iteration and the ratio of the two totals. Register with ->UseManualTime().
#include <benchmark/benchmark.h>

#include <chrono>

namespace prelude::bench {

template <class Setup, class Work, class Baseline>
void Compare(benchmark::State& state, Setup&& setup, Work&& work, Baseline&& baseline) {
    using Clock = std::chrono::steady_clock;
    double workTotal = 0, baselineTotal = 0;
    for (auto _ : state) {
        setup();
        auto t0 = Clock::now();
        baseline();
        auto t1 = Clock::now();
        work();
        auto t2 = Clock::now();
        double w = std::chrono::duration<double>(t2 - t1).count();
        baselineTotal += std::chrono::duration<double>(t1 - t0).count();
        workTotal += w;
        state.SetIterationTime(w);
    }
    state.counters["baseline_us"] = benchmark::Counter(baselineTotal * 1e6 / double(state.iterations()));
    state.counters["ratio"] = benchmark::Counter(baselineTotal > 0 ? workTotal / baselineTotal : 0);
}

template <class Work, class Baseline>
void Compare(benchmark::State& state, Work&& work, Baseline&& baseline) {
    Compare(state, [] {}, work, baseline);
}

}  // namespace prelude::bench
