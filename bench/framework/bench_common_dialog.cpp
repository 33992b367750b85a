// What a common dialog costs over its whole life, beside a baseline that lives the same life
// without being one. Both use the shipped dialog template (labels, sliced sprites, buttons, anchors)
// under the same UI root, drawn the same, for the same number of frames:
//   BM_CommonDialogOpenClose  instantiate, fill (string lookups, formatting, captions), push on the
//                             dialog stack, zoom in, press confirm (close, pop, zoom out), destroy;
//   BM_TemplateLifetime       instantiate, step the same frames, destroy.
// The ratio of the two is what the common dialog adds to a template's life: filling, the stack
// and both animations. Each runs 1,000 dialogs. Run from the source folder, or set
// PRELUDE_SOURCE_DIR, so that the demo package is found.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "bench/framework/DialogScene.h"
#include "engine/core/Document.h"
#include "engine/core/Resources.h"
#include "framework/Registration.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/localization/TTable.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/DialogRegistration.h"

using namespace prelude;

namespace {

constexpr int kDialogs = 1000;
// Frames the zoom-in is given before the button is pressed (it takes 12 at 60 frames per second).
constexpr int kShowFrames = 13;

std::filesystem::path DemoPackage() {
    const char* source = std::getenv("PRELUDE_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "content" / "demo" / "package";
}

void RegisterComponents() {
    RegisterFrameworkComponents();
    RegisterDialogComponents();
}

WorldOptions BenchWorld() {
    WorldOptions options;
    options.packagePath = DemoPackage();
    options.persistentDataPath = std::filesystem::temp_directory_path() / "prelude-bench-common-dialog";
    return options;
}

struct Scene : bench::DialogScene {
    std::shared_ptr<Template> dialog;

    Scene() : DialogScene(RegisterComponents, BenchWorld()) {
        dialog = PrefabLoader::Load("UI/OutGame/Common/ui_common_dialog");
        TTable::StringFind("UI_CONFIRM");  // the table loads once, before timing
        world->Step();
    }
};

int OpenAndClose(Scene& scene) {
    SceneObject* object = PrefabLoader::Instantiate(scene.dialog, scene.uiRoot);
    auto* dialog = object->GetComponent<CommonDialog>();
    dialog->InitCommonDialog("UI_UPDATE_FILE", CommonDialogType::ConfirmCancel, nullptr, nullptr, nullptr, true, {"12.50"});
    dialog->InitDialog();
    for (int i = 0; i < kShowFrames; ++i) scene.world->Step();
    dialog->RunButton01Callback();
    return kShowFrames + scene.StepUntilGone(object);
}

void BM_CommonDialogOpenClose(benchmark::State& state) {
    Scene scene;
    if (!scene.dialog) {
        state.SkipWithError("the demo package's dialog template was not found (set PRELUDE_SOURCE_DIR)");
        return;
    }
    long frames = 0;
    for (auto _ : state) frames += OpenAndClose(scene);
    state.counters["frames/dialog"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_CommonDialogOpenClose)->Iterations(kDialogs)->Unit(benchmark::kMicrosecond);

void BM_TemplateLifetime(benchmark::State& state) {
    Scene scene;
    if (!scene.dialog) {
        state.SkipWithError("the demo package's dialog template was not found (set PRELUDE_SOURCE_DIR)");
        return;
    }
    // One dialog, untimed, tells how many frames the other side lives.
    const int lifeFrames = OpenAndClose(scene);
    for (auto _ : state) {
        scene.LiveWithoutDialog(PrefabLoader::Instantiate(scene.dialog, scene.uiRoot), lifeFrames);
    }
    state.counters["frames/dialog"] = lifeFrames;
}
BENCHMARK(BM_TemplateLifetime)->Iterations(kDialogs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
