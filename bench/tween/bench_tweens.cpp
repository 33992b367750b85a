// One frame of 10,000 live tweens, against the floor of the same work: a bare loop that applies the
// same ease to 10,000 floats. The ratio is what the runner's bookkeeping (handles, accessors, alive
// tests, sweeping) costs per tween.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tween/Tween.h"

namespace prelude {
namespace {

constexpr int kCount = 10000;
constexpr float kFrame = 1.0f / 60.0f;
// Long enough that no tween completes however many frames the benchmark runs.
constexpr float kDuration = 1e9f;

void BM_BareEaseLoop(benchmark::State& state) {
    std::vector<float> from(kCount), to(kCount), out(kCount);
    for (int i = 0; i < kCount; ++i) {
        from[i] = static_cast<float>(i);
        to[i] = static_cast<float>(i) + 100.0f;
    }
    double elapsed = 0;
    for (auto _ : state) {
        elapsed += kFrame;
        const float t = static_cast<float>(elapsed / kDuration);
        for (int i = 0; i < kCount; ++i) out[i] = Lerp(from[i], to[i], EaseValue(Ease::InOutQuad, t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_AdvanceValueTweens(benchmark::State& state) {
    TweenRunner runner;
    std::vector<float> out(kCount);
    for (int i = 0; i < kCount; ++i) {
        float* slot = &out[i];
        runner.Value(static_cast<float>(i), static_cast<float>(i) + 100.0f, kDuration, [slot](float v) { *slot = v; })
            .set_ease(Ease::InOutQuad);
    }
    for (auto _ : state) {
        runner.Advance(kFrame);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The shape scene objects will have: getter, setter and alive test per tween.
void BM_AdvanceMoveTweens(benchmark::State& state) {
    struct Body {
        Vec3 position;
        bool alive = true;
    };
    std::vector<Body> bodies(kCount);
    TweenRunner runner;
    for (int i = 0; i < kCount; ++i) {
        Body* b = &bodies[i];
        TweenTarget target;
        target.localPosition = [b] { return b->position; };
        target.set_localPosition = [b](Vec3 v) { b->position = v; };
        target.alive = [b] { return b->alive; };
        runner.MoveLocal(target, {100, 50, 0}, kDuration).set_ease(Ease::InOutQuad);
    }
    for (auto _ : state) {
        runner.Advance(kFrame);
        benchmark::DoNotOptimize(bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_BareEaseLoop);
BENCHMARK(BM_AdvanceValueTweens);
BENCHMARK(BM_AdvanceMoveTweens);

// Prints each tween benchmark's time per frame as a multiple of the bare loop's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                perFrame_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto base = perFrame_.find("BM_BareEaseLoop");
        if (base == perFrame_.end() || base->second <= 0) return;
        for (const auto& [name, time] : perFrame_) {
            if (name == base->first) continue;
            std::printf("%s / BM_BareEaseLoop: %.2fx\n", name.c_str(), time / base->second);
        }
    }

private:
    std::map<std::string, double> perFrame_;
};

}  // namespace
}  // namespace prelude

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    prelude::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
