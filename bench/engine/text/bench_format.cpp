// Composite formatting against fmt::format of the same pattern. Compare each BM_Composite_X
// with BM_Fmt_X.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <vector>

#include "engine/text/CompositeFormat.h"

namespace {

// Sizes in megabytes as the download workers report them, cycled so that both sides see the same.
float SizeAt(std::size_t i) { return static_cast<float>(i % 64) * 1.37f + 0.05f; }

// The download progress line: two float sizes with one decimal.
void BM_Composite_Sizes(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(prelude::FormatComposite("{0:0.0} MB / {1:0.0} MB", {SizeAt(i++), 100.0f}));
}
BENCHMARK(BM_Composite_Sizes);

void BM_Fmt_Sizes(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(fmt::format("{:.1f} MB / {:.1f} MB", SizeAt(i++), 100.0f));
}
BENCHMARK(BM_Fmt_Sizes);

void BM_Composite_Resolution(benchmark::State& state) {
    int width = 0;
    for (auto _ : state) benchmark::DoNotOptimize(prelude::FormatComposite("{0}x{1}", {1024 + (width++ & 1023), 1080}));
}
BENCHMARK(BM_Composite_Resolution);

void BM_Fmt_Resolution(benchmark::State& state) {
    int width = 0;
    for (auto _ : state) benchmark::DoNotOptimize(fmt::format("{}x{}", 1024 + (width++ & 1023), 1080));
}
BENCHMARK(BM_Fmt_Resolution);

// A localized label: a run-time list of string values.
void BM_Composite_LabelStrings(benchmark::State& state) {
    const std::vector<prelude::FormatArg> args = {"Seoul", "3", "12:40"};
    for (auto _ : state) benchmark::DoNotOptimize(prelude::FormatComposite("Server {0}, channel {1}, opens at {2}", args));
}
BENCHMARK(BM_Composite_LabelStrings);

void BM_Fmt_LabelStrings(benchmark::State& state) {
    const std::vector<std::string> args = {"Seoul", "3", "12:40"};
    for (auto _ : state) benchmark::DoNotOptimize(fmt::format("Server {}, channel {}, opens at {}", args[0], args[1], args[2]));
}
BENCHMARK(BM_Fmt_LabelStrings);

}  // namespace

BENCHMARK_MAIN();
