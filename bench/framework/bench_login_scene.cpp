// The demo's login scene (its stage camera with bloom under the UI), drawn whole again, at a phone's
// 2400 × 1080 and at 1280 × 720: every iteration changes the key light, so the camera draws its
// stage and the UI is drawn over it afresh. Against the floor of any software frame at the same
// size (AgainstFloor.h: filling the framebuffer and copying a picture into it). The stage camera
// alone is timed against one pass over a float picture of its size, its least memory traffic.
// Run from the source folder after a build (./run bench does), so that the demo content is found.
#include <benchmark/benchmark.h>

#include "bench/engine/core/Compare.h"
#include "bench/framework/LoginScene.h"
#include "bench/toolkit/AgainstFloor.h"
#include "engine/render/Camera.h"

using namespace prelude;

namespace {

using bench::LoginScene;

void BM_LoginSceneRedraw(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    LoginScene scene(w, h);
    bench::AgainstFloor(state, w, h, [&] {
        scene.ChangeLight();
        benchmark::DoNotOptimize(scene.ui->Render().data());
    });
}
BENCHMARK(BM_LoginSceneRedraw)->Args({2400, 1080})->Args({1280, 720})->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoginStageCamera(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    LoginScene scene(w, h);
    RenderTexture floats(w, h, RenderTextureFormat::ARGBFloat);
    bench::Compare(
        state,
        [&] {
            scene.ChangeLight();
            benchmark::DoNotOptimize(scene.camera->Render(w, h));
        },
        [&] {
            floats.Clear({0.1f, 0.2f, 0.3f, 1});
            benchmark::DoNotOptimize(floats.FloatRow(0));
        });
}
BENCHMARK(BM_LoginStageCamera)->Args({2400, 1080})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
