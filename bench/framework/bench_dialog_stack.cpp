// What the dialog stack costs a dialog's life, each beside a baseline that lives the same life
// without it (the same template under the same UI root, so drawn the same, for the same frames):
//   BM_DialogOpenClose        vs BM_TemplateLifetime: instantiate, push (container, depth walks),
//                             zoom in, close (pop, zoom out), destroy; against instantiate, the same
//                             number of frames, destroy.
//   BM_DialogOpenClosePaused  vs BM_TemplateInstantiateDestroy: the same with the game paused, so
//                             no animation plays and only the stack's bookkeeping is left; against
//                             instantiate and destroy.
// Each runs 1,000 dialogs; the ratio of the two times of a pair is the stack's overhead.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/framework/DialogScene.h"
#include "engine/core/Document.h"
#include "framework/ui/TUI_Main.h"
#include "framework/ui/UIDialog_Main.h"
#include "framework/ui/UiRegistration.h"
#include "toolkit/core/UIWidget.h"

using namespace prelude;

namespace {

// Shaped like a message box: backdrop, frame, title, content, two buttons with captions, close.
const char* kDialog = R"({"name": "Dialog", "components": [
    {"type": "UIWidget", "width": 600, "height": 400},
    {"type": "UIDialog_Main", "animController": {"ref": "Dialog", "component": "UIAnimController"}},
    {"type": "UIAnimController", "tweenTarget": {"ref": "Dialog"}}],
  "children": [
    {"name": "Dimmed", "components": [{"type": "UISprite", "depth": 0, "width": 1280, "height": 720}]},
    {"name": "Frame", "components": [{"type": "UISprite", "depth": 1, "width": 600, "height": 400}]},
    {"name": "Title", "components": [{"type": "UIWidget", "depth": 2}]},
    {"name": "Contents", "components": [{"type": "UIWidget", "depth": 2}]},
    {"name": "Button01", "components": [{"type": "UISprite", "depth": 3}],
     "children": [{"name": "Caption", "components": [{"type": "UIWidget", "depth": 4}]}]},
    {"name": "Button02", "components": [{"type": "UISprite", "depth": 3}],
     "children": [{"name": "Caption", "components": [{"type": "UIWidget", "depth": 4}]}]},
    {"name": "Close", "components": [{"type": "UISprite", "depth": 5}]}]})";

constexpr int kDialogs = 1000;

// The UI root holds ten widgets beside the dialogs, so that depth walks have something to walk.
struct Scene : bench::DialogScene {
    std::shared_ptr<Template> dialog = Template::FromText(kDialog, "dialog.json").value();

    Scene() : DialogScene(RegisterUiComponents) {
        for (int i = 0; i < 10; ++i) world->CreateObject("w" + std::to_string(i), uiRoot)->AddComponent<UIWidget>()->set_depth(i);
        world->Step();
    }
};

// Frames the zoom-in is given before the dialog closes (it takes 12 at 60 frames per second).
constexpr int kShowFrames = 13;

// One animated dialog from instantiation to destruction; the frames it lived.
int OpenAndClose(Scene& scene) {
    SceneObject* object = scene.dialog->Instantiate();
    auto* dialog = object->GetComponent<UIDialog_Main>();
    dialog->InitDialog();
    for (int i = 0; i < kShowFrames; ++i) scene.world->Step();
    dialog->Close();
    return kShowFrames + scene.StepUntilGone(object);
}

void BM_DialogOpenClose(benchmark::State& state) {
    Scene scene;
    long frames = 0;
    for (auto _ : state) frames += OpenAndClose(scene);
    state.counters["frames/dialog"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_DialogOpenClose)->Iterations(kDialogs)->Unit(benchmark::kMicrosecond);

void BM_TemplateLifetime(benchmark::State& state) {
    Scene scene;
    // One dialog, untimed, tells how many frames the other side runs.
    const int lifeFrames = OpenAndClose(scene);
    for (auto _ : state) {
        scene.LiveWithoutDialog(scene.dialog->Instantiate(scene.uiRoot), lifeFrames);
    }
    state.counters["frames/dialog"] = lifeFrames;
}
BENCHMARK(BM_TemplateLifetime)->Iterations(kDialogs)->Unit(benchmark::kMicrosecond);

void BM_DialogOpenClosePaused(benchmark::State& state) {
    Scene scene;
    scene.world->time().timeScale = 0;
    for (auto _ : state) {
        SceneObject* object = scene.dialog->Instantiate();
        auto* dialog = object->GetComponent<UIDialog_Main>();
        dialog->InitDialog();
        dialog->Close();
        scene.world->Step();
    }
    benchmark::DoNotOptimize(TUI_Main::dialogs.size());
}
BENCHMARK(BM_DialogOpenClosePaused)->Iterations(kDialogs)->Unit(benchmark::kMicrosecond);

void BM_TemplateInstantiateDestroy(benchmark::State& state) {
    Scene scene;
    scene.world->time().timeScale = 0;
    for (auto _ : state) {
        scene.LiveWithoutDialog(scene.dialog->Instantiate(scene.uiRoot), 1);
    }
}
BENCHMARK(BM_TemplateInstantiateDestroy)->Iterations(kDialogs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
