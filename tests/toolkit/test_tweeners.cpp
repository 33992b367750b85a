/*
 * Tests tweeners attached as components and the tweens run by the UISystem, by stepping a harness
 * world a fixed number of frames and reading the result. The expected values rest on 60 frames to
 * the second, so 30 steps are half a second. Each test has its own Harness, and the table test
 * makes one for each row, so clocks and time scales do not carry over.
 */
#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/tweeners/SceneTweenTarget.h"
#include "toolkit/tweeners/Tweeners.h"
#include "toolkit/widgets/UILabel.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::UITestScene;

TEST(Tweeners, AnAlphaTweenerPlaysOnceAndReplaysAfterAReset) {
    Harness h;
    UITestScene ui(h.world());
    auto* label = ui.Add<UILabel>("Story");
    auto* fade = label->sceneObject()->AddComponent<TweenAlpha>();
    fade->from = 0;
    fade->to = 1;
    fade->duration = 0.5f;
    int finished = 0;
    fade->onFinished.push_back(EventDelegate([&] { ++finished; }));
    // 15 steps are 0.25 s, half of the 0.5 s duration, so alpha is near 0.5. The 20 steps that
    // follow make 35, past the 30 needed to finish.
    h.Step(15);
    EXPECT_NEAR(label->alpha(), 0.5f, 0.02f);
    h.Step(20);
    EXPECT_FLOAT_EQ(label->alpha(), 1);
    EXPECT_FALSE(fade->enabled()) << "a finished tweener disables itself";
    EXPECT_EQ(finished, 1);

    // Enabling alone would finish again at once; reset first and it plays from the start.
    fade->ResetToBeginning();
    // The reset writes the start value to the label at once, without a step and while the tweener
    // is still disabled.
    EXPECT_FLOAT_EQ(label->alpha(), 0);
    fade->set_enabled(true);
    // 6 steps are 0.1 s of 0.5 s, so alpha is near 0.2.
    h.Step(6);
    EXPECT_NEAR(label->alpha(), 0.2f, 0.02f);
    fade->set_enabled(false);  // paused
    // 30 steps would be the whole duration if the tweener still counted time while disabled.
    h.Step(30);
    EXPECT_NEAR(label->alpha(), 0.2f, 0.02f);
    fade->set_enabled(true);
    // The tweener goes on from where it paused: 6 steps before and 30 now pass the 30 it needs, so
    // it finishes a second time.
    h.Step(30);
    EXPECT_EQ(finished, 2);
}

TEST(Tweeners, StylesDelayAndTimeScale) {
    // Loop after 90 frames is halfway through its second pass, at 50, and PingPong is halfway
    // back, also at 50. The row with 75 frames tells them apart: PingPong is a quarter of the way
    // back, at 75, where Loop would be at 25.
    struct Row {
        UITweener::Style style;
        float delay;
        bool ignoreTimeScale;
        double timeScale;
        int frames;
        float expected;  // x position, tweening from 0 to 100 over 1 s
    } rows[] = {
        {UITweener::Style::Once, 0, true, 1, 30, 50},
        {UITweener::Style::Once, 0.5f, true, 1, 30, 0},
        {UITweener::Style::Once, 0.5f, true, 1, 60, 50},
        {UITweener::Style::Loop, 0, true, 1, 90, 50},
        {UITweener::Style::PingPong, 0, true, 1, 90, 50},
        {UITweener::Style::PingPong, 0, true, 1, 75, 75},
        {UITweener::Style::Once, 0, false, 0, 30, 0},   // game time stopped
        {UITweener::Style::Once, 0, true, 0, 30, 50},   // real time goes on
    };
    for (auto& row : rows) {
        Harness h;
        UITestScene ui(h.world());
        h.world().time().timeScale = row.timeScale;
        auto* move = ui.Add<UIWidget>("W")->sceneObject()->AddComponent<TweenPosition>();
        move->to = {100, 0, 0};
        move->style = row.style;
        move->delay = row.delay;
        move->ignoreTimeScale = row.ignoreTimeScale;
        h.Step(row.frames);
        // One frame moves x by about 1.67, so a tolerance of 2 lets the result be one frame early
        // or late.
        EXPECT_NEAR(move->value().x, row.expected, 2.0f) << int(row.style) << " after " << row.frames << " frames";
    }
}

TEST(Tweeners, TemplatesCarryTweenersAndBeginStartsOneInCode) {
    Harness h;
    UITestScene ui(h.world());
    auto tmpl = Template::FromText(R"({"name": "Icon", "components": [{"type": "UISprite"},
      {"type": "TweenScale", "from": [0, 0, 1], "to": [2, 2, 1], "duration": 0.2, "style": "PingPong", "ease": 7}]})",
                                   "icon").value();
    SceneObject* icon = tmpl->Instantiate(ui.root->sceneObject());
    ASSERT_NE(icon, nullptr);
    auto* scale = icon->GetComponent<TweenScale>();
    EXPECT_EQ(scale->style, UITweener::Style::PingPong);
    EXPECT_EQ(scale->ease, Ease::InOutQuad);
    // 6 steps are 0.1 s of 0.2 s. The curve gives 0.5 there, and from 0 to 2 that is a scale of 1.
    h.Step(6);
    EXPECT_NEAR(icon->localScale().x, 1, 0.05f) << "halfway along an in-out curve is halfway";

    // Begin takes the current alpha, 1, as its start. The 0.1 s need 6 frames, and 10 are run.
    auto* fade = TweenAlpha::Begin(icon, 0.1f, 0.25f);
    EXPECT_FLOAT_EQ(fade->from, 1);
    h.Step(10);
    EXPECT_FLOAT_EQ(icon->GetComponent<UIWidget>()->alpha(), 0.25f);
}

TEST(Tweeners, TheWorldsTweensRunOnSceneObjectsUntilTheyAreDestroyed) {
    Harness h;
    UITestScene ui(h.world());
    SceneObject* o = ui.Add<UIWidget>("Dialog")->sceneObject();
    auto& tweens = UISystem::Find(h.world())->tweens();
    bool completed = false;
    tweens.Scale(MakeTweenTarget(o), {2, 2, 2}, 0.25f).set_ease(Ease::Linear).set_onComplete([&] { completed = true; });
    h.Step(15);
    EXPECT_TRUE(completed);
    EXPECT_EQ(o->localScale(), (Vec3{2, 2, 2}));

    int completions = 0;
    tweens.MoveLocalX(MakeTweenTarget(o), 400, 0.25f).set_onComplete([&] { ++completions; });
    // Only 3 of the 15 frames the move needs have run when its object is destroyed.
    h.Step(3);
    h.world().Destroy(o);
    h.Step(20);
    EXPECT_EQ(completions, 1) << "a tween of a destroyed object ends early, and its owner hears of it";
    EXPECT_EQ(tweens.Count(), 0u);

    // No object at all reads as one already gone.
    tweens.Scale(MakeTweenTarget(nullptr), {2, 2, 2}, 0.25f).set_onComplete([&] { ++completions; });
    // One step is enough, although the duration is 0.25 s: a tween without an object does not wait
    // its time out.
    h.Step();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(tweens.Count(), 0u);
}
