// One frame of 10,000 live tweens, against the floor of the same work: a plain loop that keeps the
// same values per tween (start, end, elapsed time, duration, ease kind), advances the time and
// writes the eased value. Durations differ per tween, so neither side can share one eased factor
// across the loop. The ratio is what the runner's bookkeeping (delay, start, end and life tests,
// the call to each tween's setter) costs per tween.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tween/Tween.h"

namespace prelude {
namespace {

constexpr int kCount = 10000;
constexpr float kFrame = 1.0f / 60.0f;

// Long enough that no tween completes however many frames the benchmark runs, and different for
// each tween.
float Duration(int i) { return 1e6f + static_cast<float>(i); }

// A tween's values as a plain loop keeps them. It divides by the duration each frame, as such a loop
// naturally does; the runner takes the reciprocal once, when a tween starts.
template <class T>
struct Plain {
    T from, to;
    double elapsed = 0;
    double duration = 0;
    Ease ease = Ease::InOutQuad;
};

template <class T>
void PlainEase(benchmark::State& state, T step) {
    std::vector<Plain<T>> values(kCount);
    std::vector<T> out(kCount);
    for (int i = 0; i < kCount; ++i) {
        values[i].from = step * static_cast<float>(i);
        values[i].to = step * static_cast<float>(i + 100);
        values[i].duration = Duration(i);
    }
    benchmark::DoNotOptimize(values.data());
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            Plain<T>& v = values[i];
            v.elapsed += kFrame;
            out[i] = Lerp(v.from, v.to, EaseValue(v.ease, static_cast<float>(v.elapsed / v.duration)));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_PlainEase(benchmark::State& state) { PlainEase(state, 1.0f); }
void BM_PlainEaseVec3(benchmark::State& state) { PlainEase(state, Vec3{1, 0.5f, 0}); }

void BM_AdvanceValueTweens(benchmark::State& state) {
    TweenRunner runner;
    std::vector<float> out(kCount);
    for (int i = 0; i < kCount; ++i) {
        float* slot = &out[i];
        runner.Value(static_cast<float>(i), static_cast<float>(i + 100), Duration(i), [slot](float v) { *slot = v; })
            .set_ease(Ease::InOutQuad);
    }
    for (auto _ : state) {
        runner.Advance(kFrame);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// The shape scene objects have: accessors and a life per tween.
void BM_AdvanceMoveTweens(benchmark::State& state) {
    struct Body {
        Vec3 position;
    };
    std::vector<Body> bodies(kCount);
    std::vector<std::shared_ptr<ObjectLife>> lives;
    TweenRunner runner;
    for (int i = 0; i < kCount; ++i) {
        Body* b = &bodies[i];
        b->position = Vec3{1, 0.5f, 0} * static_cast<float>(i);
        lives.push_back(std::make_shared<ObjectLife>());
        TweenTarget target;
        target.localPosition = [b] { return b->position; };
        target.set_localPosition = [b](Vec3 v) { b->position = v; };
        target.life = lives.back();
        runner.MoveLocal(target, Vec3{1, 0.5f, 0} * static_cast<float>(i + 100), Duration(i)).set_ease(Ease::InOutQuad);
    }
    for (auto _ : state) {
        runner.Advance(kFrame);
        benchmark::DoNotOptimize(bodies.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

BENCHMARK(BM_PlainEase);
BENCHMARK(BM_AdvanceValueTweens);
BENCHMARK(BM_PlainEaseVec3);
BENCHMARK(BM_AdvanceMoveTweens);

// Prints each tween benchmark's time per frame as a multiple of its plain loop's.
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
        Ratio("BM_AdvanceValueTweens", "BM_PlainEase");
        Ratio("BM_AdvanceMoveTweens", "BM_PlainEaseVec3");
    }

private:
    void Ratio(const std::string& name, const std::string& base) {
        auto n = perFrame_.find(name);
        auto b = perFrame_.find(base);
        if (n == perFrame_.end() || b == perFrame_.end() || b->second <= 0) return;
        std::printf("%s / %s: %.2fx\n", name.c_str(), base.c_str(), n->second / b->second);
    }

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
