#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Document.h"
#include "framework/ui/TweenerHelper.h"
#include "framework/ui/UIAnimController.h"
#include "framework/ui/UIDialogAnim.h"
#include "framework/ui/UIDialog_Main.h"
#include "framework/ui/UiRegistration.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

using Show = UIDialogAnim::EnumShowType;
using Move = UIDialogAnim::EnumMoveType;
using Type = UIDialogAnim::EnumAnimType;

struct Anim : ::testing::Test {
    Harness h;  // 60 frames per second
    SceneObject* target = nullptr;
    UIWidget* widget = nullptr;
    UIAnimController* controller = nullptr;
    int completions = 0;
    std::int64_t completedAt = -1;

    Anim() {
        RegisterUiComponents();
        target = h.world().CreateObject("D");
        widget = target->AddComponent<UIWidget>();
        widget->set_width(400);
        controller = target->AddComponent<UIAnimController>();
        controller->tweenTarget = target;
    }
    std::function<void()> Completion() {
        return [this] {
            ++completions;
            completedAt = h.frame();
        };
    }
    void Start(Show show, Move move = Move::Left) { controller->StartAnim(show, Completion(), move); }
};

MATCHER_P(Near, expected, "") { return std::fabs(arg - expected) < 1e-3f; }

}  // namespace

TEST_F(Anim, ScaleShowZoomsAndFadesInFromTheHiddenEnd) {
    struct Row {
        const char* name;
        bool defaults;
        float startScale, startAlpha, time;
        int frames;
    };
    for (Row row : {Row{"defaults", true, 0, 0, 0.2f, 12}, Row{"own parameters", false, 0.5f, 0.25f, 0.5f, 30}}) {
        SCOPED_TRACE(row.name);
        target->set_localScale(Vec3::One());
        widget->set_alpha(1);
        completions = 0;
        controller->isUseDefaultAnim = row.defaults;
        controller->startScale = row.startScale;
        controller->startAlpha = row.startAlpha;
        controller->tweenTime = row.time;
        controller->easeType = Ease::InOutQuad;
        std::int64_t started = h.frame();

        Start(Show::Show);
        EXPECT_EQ(target->localScale(), (Vec3{row.startScale, row.startScale, 0}));
        EXPECT_EQ(widget->alpha(), row.startAlpha);
        h.Step(row.frames / 2);
        // Half way the in-out curve and the linear fade are both at the middle.
        EXPECT_THAT(target->localScale().x, Near((row.startScale + 1) / 2));
        EXPECT_THAT(widget->alpha(), Near((row.startAlpha + 1) / 2));
        h.Step(row.frames - row.frames / 2);
        EXPECT_EQ(target->localScale(), Vec3::One());
        EXPECT_EQ(widget->alpha(), 1.0f);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(completedAt, started + row.frames);
    }
}

TEST_F(Anim, ScaleHideShrinksAndFadesToTheHiddenEnd) {
    Start(Show::Hide);
    EXPECT_EQ(target->localScale(), Vec3::One());
    h.Step(12);
    EXPECT_EQ(target->localScale(), (Vec3{0, 0, 0}));
    EXPECT_EQ(widget->alpha(), 0.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(Anim, AHideDuringTheShowTakesOverFromWhereTheDialogStands) {
    for (Type type : {Type::Scale, Type::Fade}) {
        SCOPED_TRACE(type == Type::Scale ? "scale" : "fade with scale");
        target->set_localScale(Vec3::One());
        widget->set_alpha(1);
        controller->animType = type;
        UIDialogAnim::isFadeUseScaleAnim = true;
        Start(Show::Show);
        h.Step(5);
        float scale = target->localScale().x, alpha = widget->alpha();
        ASSERT_GT(scale, 0.1f);
        ASSERT_LT(scale, 0.9f);
        completions = 0;
        Start(Show::Hide);
        EXPECT_EQ(widget->alpha(), alpha);
        while (completions == 0) {
            h.Step();
            EXPECT_LE(target->localScale().x, scale + 1e-6f) << "frame " << h.frame() << ": only the hide moves it";
            EXPECT_LE(widget->alpha(), alpha + 1e-6f) << "frame " << h.frame();
            scale = target->localScale().x;
            alpha = widget->alpha();
        }
        EXPECT_EQ(widget->alpha(), 0);
        h.Step(20);
        EXPECT_EQ(widget->alpha(), 0) << "the show's tweens are gone for good";
    }
}

TEST_F(Anim, ASlideMovesByTheDialogsOwnWidth) {
    struct Row {
        Move move;
        Show show;
        float from, to;
    };
    const Row rows[] = {
        {Move::Right, Show::Show, -400, 0},
        {Move::Right, Show::Hide, 0, -400},
        {Move::Left, Show::Show, 400, 0},
        {Move::Left, Show::Hide, 0, 400},
    };
    controller->animType = Type::Move;
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << int(row.move) << "/" << int(row.show));
        target->set_localPosition({0, 30, 5});
        widget->set_alpha(1);
        Start(row.show, row.move);
        EXPECT_EQ(target->localPosition().x, row.from);
        h.Step(6);
        EXPECT_THAT(target->localPosition().x, Near((row.from + row.to) / 2)) << "linear by default";
        h.Step(6);
        EXPECT_EQ(target->localPosition().x, row.to);
        EXPECT_EQ(target->localPosition().y, 30);
        EXPECT_EQ(widget->alpha(), row.show == Show::Show ? 1.0f : 0.0f);
    }
    EXPECT_EQ(completions, 4);
}

TEST_F(Anim, AFadeScalesOnlyWhenAskedAndEndsWithItsAlpha) {
    controller->animType = Type::Fade;
    Start(Show::Show);
    EXPECT_EQ(widget->alpha(), 0.0f);
    h.Step(9);
    EXPECT_EQ(widget->alpha(), 1.0f);
    EXPECT_EQ(target->localScale(), Vec3::One()) << "the default fade does not scale";
    EXPECT_EQ(completions, 1);

    controller->isUseDefaultAnim = false;
    controller->isUseScale = true;
    controller->startScale = 0.3f;
    controller->startAlpha = 0.2f;
    controller->tweenTime = 0.5f;
    controller->easeType = Ease::Linear;
    Start(Show::Hide);
    h.Step(29);
    EXPECT_EQ(completions, 1);
    h.Step();
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(target->localScale(), (Vec3{0.3f, 0.3f, 0.3f}));
    EXPECT_EQ(widget->alpha(), 0.2f);
}

TEST_F(Anim, WhenNothingCanPlayTheCompletionRunsAtOnce) {
    struct Row {
        const char* name;
        Type type;
        bool paused, withTarget, withWidget;
        const char* error;
    };
    const Row rows[] = {
        {"paused", Type::Scale, true, true, true, nullptr},
        {"no target", Type::Scale, false, false, true, "没设置动画对象"},
        {"slide without widget", Type::Move, false, true, false, "DoDialogMoveAnim 缺少UIWidget"},
        {"fade without widget", Type::Fade, false, true, false, nullptr},
        {"unknown type", static_cast<Type>(7), false, true, true, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Log::ClearCapture();
        SceneObject* object = h.world().CreateObject(row.name);
        if (row.withWidget) object->AddComponent<UIWidget>();
        auto* c = object->AddComponent<UIAnimController>();
        c->animType = row.type;
        if (row.withTarget) c->tweenTarget = object;
        h.world().time().timeScale = row.paused ? 0 : 1;
        completions = 0;

        c->StartAnim(Show::Hide, Completion(), Move::Left);
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(TweenerHelper::Runner().Count(), 0u);
        EXPECT_EQ(object->localScale(), Vec3::One());
        if (row.error) {
            EXPECT_TRUE(Log::Contains(row.error, LogLevel::Error));
        }
        c->StartAnim(Show::Show, nullptr, Move::Left);  // without a completion nothing is owed
    }
}

TEST_F(Anim, AClosingDialogIsFinalisedAtOnceWhileTheGameIsPaused) {
    SceneObject* root = h.world().CreateObject("UI Root");
    root->AddComponent<UIRoot>();
    root->AddComponent<UIPanel>();
    SceneObject* object = Template::FromText(R"({"name": "D", "components": [{"type": "UIWidget"},
        {"type": "UIDialog_Main", "animController": {"ref": "D", "component": "UIAnimController"}},
        {"type": "UIAnimController", "tweenTarget": {"ref": "D"}}]})",
                                             "dialog.json").value()
                              ->Instantiate();
    auto* dialog = object->GetComponent<UIDialog_Main>();
    dialog->InitDialog();
    h.Step(15);
    h.world().time().timeScale = 0;
    int finalised = 0;
    dialog->SetTweenCloseCallback([&] { ++finalised; });
    Ref<SceneObject> ref = object;
    dialog->Close();
    EXPECT_EQ(finalised, 1);
    h.Step();
    EXPECT_FALSE(ref);
}

TEST_F(Anim, HelpersPutTheStartValueInPlaceAtOnce) {
    Tween fade = TweenerHelper::DoUIWidgetFade(widget, 0.2f, 0.8f, 0.1f, Ease::Linear);
    Tween move = TweenerHelper::DoUIWidgetPos(target, {1, 2, 3}, {7, 8, 9}, 0.1f, Ease::Linear);
    EXPECT_EQ(widget->alpha(), 0.2f);
    EXPECT_EQ(target->localPosition(), (Vec3{1, 2, 3}));
    h.Step(6);
    EXPECT_FALSE(fade.IsActive() || move.IsActive());
    EXPECT_EQ(widget->alpha(), 0.8f);
    EXPECT_EQ(target->localPosition(), (Vec3{7, 8, 9}));
}
