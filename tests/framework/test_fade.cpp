/*
 * Exercises TUIFade, which moves the alpha of a cover texture over time in a task and calls back
 * when done. The tests step a 60 frames per second harness and watch the alpha, the count of
 * running fades behind IsPlaying and the frame of the callback. A fade may be run by the TUIFade
 * itself, by another component or by TService, and the last tests destroy one of the objects
 * involved to see that the task ends without calling back.
 */
#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "framework/net/TService.h"
#include "framework/ui/TUIFade.h"
#include "framework/ui/UiRegistration.h"
#include "toolkit/widgets/UITexture.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

struct Fade : ::testing::Test {
    Harness h;  // 60 frames per second
    TUIFade* fade = nullptr;
    UITexture* cover = nullptr;

    // The cover is authored opaque, so the zero alpha the first test finds must come from TUIFade
    // and not from the template.
    Fade() {
        RegisterUiComponents();
        SceneObject* object = Template::FromText(R"({"name": "Fade", "components": [
            {"type": "UITexture", "color": [0.2, 0.4, 0.6, 1]},
            {"type": "TUIFade", "fadeTexture": {"ref": "Fade", "component": "UITexture"}}]})",
                                                 "fade.json").value()
                                  ->Instantiate();
        fade = object->GetComponent<TUIFade>();
        cover = object->GetComponent<UITexture>();
    }
    // An empty component that only serves to own a task, so the owner can be destroyed while the
    // fade and its cover live on.
    struct Host : Component {};
    Host* NewHost() { return h.world().CreateObject("host")->AddComponent<Host>(); }
};

}  // namespace

TEST_F(Fade, StartsTransparentAndOnlyEverChangesTheCoversAlpha) {
    EXPECT_EQ(cover->color(), (Color{0.2f, 0.4f, 0.6f, 0}));
    fade->SetAlpha(0.5f);
    EXPECT_EQ(cover->color(), (Color{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_EQ(fade->CachedSceneObject(), fade->sceneObject());
}

// 0.2 s at 60 frames per second is 12 frames, so the alpha is still on its way in 11 or 12 of
// them, depending on how the last step rounds. It then lands exactly on the end value, and the
// callback follows one frame later.
TEST_F(Fade, AFadeRisesFrameByFrameSettlesExactlyAndCallsBackAFrameLater) {
    struct Row {
        bool out;
        float from, to;
    };
    for (Row row : {Row{true, 0, 1}, Row{false, 1, 0}}) {
        SCOPED_TRACE(row.out ? "out" : "in");
        std::int64_t calledAt = -1;
        auto callback = [&] { calledAt = h.frame(); };
        fade->StartTask(row.out ? fade->FadeOut(0.2f, callback) : fade->FadeIn(0.2f, callback));
        // The start value is applied within StartTask, before a frame has passed.
        EXPECT_EQ(cover->alpha(), row.from);
        EXPECT_TRUE(fade->IsPlaying());

        const std::int64_t start = h.frame();
        int moving = 0;
        std::int64_t settled = -1;
        float last = row.from;
        // Thirty frames are a limit for a callback that never comes; normally the loop ends as
        // soon as it has run.
        for (int i = 0; i < 30 && calledAt < 0; ++i) {
            h.Step();
            float alpha = cover->alpha();
            // An exact comparison on purpose: a fade that stopped just short of its end would
            // never count as settled.
            if (settled < 0 && alpha == row.to) settled = h.frame();
            if (settled < 0) {
                EXPECT_TRUE(row.out ? alpha > last : alpha < last) << "frame " << h.frame();
                ++moving;
            }
            if (calledAt < 0) {
                EXPECT_TRUE(fade->IsPlaying());
            }
            last = alpha;
        }
        EXPECT_GE(moving, 11);
        EXPECT_LE(moving, 12);
        ASSERT_GT(settled, start);
        EXPECT_EQ(calledAt, settled + 1);
        EXPECT_EQ(cover->alpha(), row.to);
        EXPECT_FALSE(fade->IsPlaying());
    }
}

// With no duration there is nothing to divide the time by, so the end value is set at once. The
// callback still waits for the next frame, as it does after a longer fade.
TEST_F(Fade, AZeroDurationFadeAppliesTheEndAtOnceAndPlaysForOneFrame) {
    bool called = false;
    fade->StartTask(fade->FadeOut(0, [&] { called = true; }));
    EXPECT_EQ(cover->alpha(), 1.0f);
    EXPECT_TRUE(fade->IsPlaying());
    EXPECT_FALSE(called);
    h.Step();
    EXPECT_TRUE(called);
    EXPECT_FALSE(fade->IsPlaying());
}

// The fades last about 6 and 18 frames and drive the same cover. The first to end only lowers the
// count from 2 to 1, and the longer fade in has the last word on the alpha.
TEST_F(Fade, OverlappingFadesPlayUntilTheLastHasEnded) {
    int ended = 0;
    fade->StartTask(fade->FadeOut(0.1f, [&] { ++ended; }));
    fade->StartTask(fade->FadeIn(0.3f, [&] { ++ended; }));
    EXPECT_EQ(fade->playCount, 2);
    ASSERT_TRUE(h.RunUntil([&] { return ended == 1; }, 60));
    EXPECT_TRUE(fade->IsPlaying());
    ASSERT_TRUE(h.RunUntil([&] { return ended == 2; }, 60));
    EXPECT_FALSE(fade->IsPlaying());
    EXPECT_EQ(cover->alpha(), 0.0f);
}

TEST_F(Fade, AFadeStoppedHalfWayNeitherCallsBackNorKeepsPlaying) {
    bool called = false;
    Host* host = NewHost();
    host->StartTask(fade->FadeOut(0.5f, [&] { called = true; }));
    h.Step(5);
    EXPECT_TRUE(fade->IsPlaying());
    h.world().DestroyImmediate(host->sceneObject());
    // Checked without a step in between: the count must drop when the task is destroyed, not when
    // the fade would have ended.
    EXPECT_FALSE(fade->IsPlaying());
    // 5 + 40 frames go past the 30 that the full 0.5 s would take, so a callback still pending
    // would have run.
    h.Step(40);
    EXPECT_FALSE(called);
}

// The service owns this task, so destroying the cover does not remove it with its owner. The fade
// has to notice the loss itself and finish, or the task would go on with a dead texture.
TEST_F(Fade, AFadeRunByTheServiceStopsWhenTheCoverGoes) {
    bool called = false;
    TaskHandle task = TService::Run(fade->FadeOut(0.5f, [&] { called = true; }));
    ASSERT_NE(task, nullptr);
    h.Step(5);
    h.world().DestroyImmediate(fade->sceneObject());
    h.Step(40);
    EXPECT_TRUE(task->finished);
    EXPECT_FALSE(called);
}
