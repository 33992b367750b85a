/*
 * Runs the scene-change tasks of ScenePreLoading on a component and counts engine steps until they
 * finish. The count depends on the loading effect: without one, or with its cover already opaque,
 * SceneLoadingStart takes a single frame; otherwise it fades the cover in first. It also empties
 * PrefabLoader's cache.
 */
#include <gtest/gtest.h>

#include "framework/Registration.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/ui/TUILoadingEffect.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::HarnessOptions;

namespace {

HarnessOptions DemoPackage() {
    HarnessOptions options;
    options.packagePath = test::SourcePath("content/demo/package");
    return options;
}

struct Host : Component {};

// Frames a task takes to finish on a component of its own (60 frames a second).
int FramesToFinish(Harness& h, FrameTask task) {
    TaskHandle running = h.world().CreateObject("host")->AddComponent<Host>()->StartTask(std::move(task));
    int frames = 0;
    // A task that ends as soon as it is started gives 0. The limit of 600 steps, ten seconds,
    // turns a stuck task into a failed expectation instead of a hang.
    while (!running->finished && frames < 600) {
        h.Step();
        ++frames;
    }
    return frames;
}

}  // namespace

TEST(SceneLoadingStart, WithoutALoadingEffectItTakesOneFrame) {
    Harness h;  // a package without the loading effect's template
    RegisterFrameworkComponents();
    EXPECT_EQ(FramesToFinish(h, ScenePreLoading::SceneLoadingStart()), 1);
    EXPECT_FALSE(TUILoadingEffect::CheckInstance());
}

TEST(SceneLoadingStart, ACoverAlreadyOpaqueIsNotFadedAgain) {
    Harness h(DemoPackage());
    RegisterFrameworkComponents();
    // Asking for the current effect creates it, so its cover can be made opaque before the task
    // looks at it.
    TUIFade* fade = TUILoadingEffect::current()->uiFade.Get();
    ASSERT_TRUE(fade);
    fade->SetAlpha(1);
    EXPECT_EQ(FramesToFinish(h, ScenePreLoading::SceneLoadingStart()), 1);
    EXPECT_FALSE(fade->IsPlaying());
}

TEST(SceneLoadingStart, FadesTheCoverInAFifthOfASecondThenLetsGoOfCachedTemplates) {
    Harness h(DemoPackage());
    RegisterFrameworkComponents();
    ASSERT_TRUE(PrefabLoader::Load("UI/OutGame/Common/ui_common_dialog"));
    ASSERT_GT(PrefabLoader::cachedCount(), 0u);

    int frames = FramesToFinish(h, ScenePreLoading::SceneLoadingStart());
    TUIFade* fade = TUILoadingEffect::current()->uiFade.Get();
    ASSERT_TRUE(fade);
    // 0.2 x 60 = 12 frames is the least the fade can take; the upper bound leaves room for a few
    // frames around it.
    EXPECT_GE(frames, 12) << "0.2 s at 60 frames a second";
    EXPECT_LT(frames, 20);
    EXPECT_EQ(fade->fadeTexture->alpha(), 1.0f);
    // The cover stays active and opaque after the task ends, so the screen remains hidden.
    EXPECT_TRUE(fade->CachedSceneObject()->activeSelf());
    EXPECT_EQ(PrefabLoader::cachedCount(), 0u);
}

TEST(SceneLoadingStart, FadeOutMakesNoLoadingEffectOfItsOwn) {
    Harness h(DemoPackage());
    RegisterFrameworkComponents();
    EXPECT_EQ(FramesToFinish(h, ScenePreLoading::FadeOut(0.2f)), 0) << "ends at once";
    // CheckInstance only looks and creates nothing, unlike current().
    EXPECT_FALSE(TUILoadingEffect::CheckInstance());
}
