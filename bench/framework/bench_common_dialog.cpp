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

#include "engine/core/Document.h"
#include "engine/core/Resources.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/Registration.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/localization/TTable.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/DialogRegistration.h"
#include "toolkit/UISystem.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"

using namespace prelude;

namespace {

constexpr int kDialogs = 1000;
// Frames the zoom-in is given before the button is pressed (it takes 12 at 60 frames per second).
constexpr int kShowFrames = 13;

std::filesystem::path DemoPackage() {
    const char* source = std::getenv("PRELUDE_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "content" / "demo" / "package";
}

struct Scene {
    std::unique_ptr<World> world;
    std::shared_ptr<Template> dialog;
    SceneObject* uiRoot = nullptr;

    Scene() {
        ResetStaticState();
        RegisterFrameworkComponents();
        RegisterDialogComponents();
        WorldOptions options;
        options.packagePath = DemoPackage();
        options.persistentDataPath = std::filesystem::temp_directory_path() / "prelude-bench-common-dialog";
        world = std::make_unique<World>(std::move(options));
        UISystem::Install(*world);
        uiRoot = world->CreateObject("UI Root");
        uiRoot->AddComponent<UIRoot>();
        uiRoot->AddComponent<UIPanel>();
        dialog = PrefabLoader::Load("UI/OutGame/Common/ui_common_dialog");
        TTable::StringFind("UI_CONFIRM");  // the table loads once, before timing
        world->Step();
    }
    ~Scene() {
        world.reset();
        ResetStaticState();
    }
    int StepUntilGone(const Ref<SceneObject>& object) {
        int frames = 0;
        while (object) {
            world->Step();
            ++frames;
        }
        return frames;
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
        SceneObject* object = PrefabLoader::Instantiate(scene.dialog, scene.uiRoot);
        for (int i = 0; i < lifeFrames - 1; ++i) scene.world->Step();
        // Hidden first, as a finalised dialog is.
        object->SetActive(false);
        scene.world->Destroy(object);
        scene.world->Step();
    }
    state.counters["frames/dialog"] = lifeFrames;
}
BENCHMARK(BM_TemplateLifetime)->Iterations(kDialogs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
