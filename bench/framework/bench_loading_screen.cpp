// The demo's real loading screen, as a headless run of the client leaves it after 30 s of game
// time (its "end" screenshot), drawn whole, against the floor of any software frame at the same
// size (AgainstFloor.h). BM_LoadingScreenStillCacheHit is the same screen drawn again with nothing
// changed, what a still frame costs: a cache hit, the draw list kept and nothing drawn.
#include <benchmark/benchmark.h>

#include "toolkit/UISystem.h"
#include "toolkit/render/DrawListCache.h"
#include "toolkit/render/UIRenderer.h"
#include "bench/framework/LoadingScreen.h"
#include "bench/toolkit/AgainstFloor.h"

using namespace prelude;

namespace {

using bench::LoadingScreen;

void BM_FillAndCopy(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    Image picture = bench::FloorPicture(w, h), target(w, h);
    for (auto _ : state) bench::FillAndCopy(target, picture);
}
BENCHMARK(BM_FillAndCopy)->Args({1280, 720})->Args({2400, 1080})->Unit(benchmark::kMillisecond);

void BM_LoadingScreen(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    LoadingScreen screen(w, h);
    Image target(w, h);
    UIRenderer renderer;
    bench::AgainstFloor(state, w, h, [&] {
        renderer.Invalidate();
        renderer.Render(screen.list, target, {0, 0, 0, 1});
        benchmark::DoNotOptimize(target.data());
    });
    state.counters["widgets"] = double(screen.list.items().size());
}
BENCHMARK(BM_LoadingScreen)->Args({1280, 720})->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadingScreenStillCacheHit(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    LoadingScreen screen(w, h);
    DrawListCache lists;
    Image target(w, h);
    UIRenderer renderer;
    renderer.Render(lists.Get(*screen.world), target, {0, 0, 0, 1});
    bool drew = false;
    bench::StillAgainstFloor(state, w, h, [&] { drew |= !renderer.Render(lists.Get(*screen.world), target, {0, 0, 0, 1}).empty(); });
    if (drew) state.SkipWithError("the still screen drew: this is no longer a cache hit");
    state.SetLabel("cache hit: list kept, nothing drawn");
}
BENCHMARK(BM_LoadingScreenStillCacheHit)->Args({1280, 720})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
