/*
 * Drives the loading screen and its spinner overlay, mostly from the demo package's templates, and
 * checks the bars, texts, backgrounds and events that result. Calling current() makes the screen
 * when there is none, Init picks the background and bar for a loading type, and the Update calls
 * then move the progress. Hiding through ShowUI destroys the screen, and the next current() builds
 * a new one. The asset source, the random choice and the store review flag are statics, so a test
 * sets them before the call that reads them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/core/EventLog.h"
#include "engine/image/Texture.h"
#include "engine/json/JsonWriter.h"
#include "framework/Registration.h"
#include "framework/net/CommonCode.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/TUILoading.h"
#include "framework/ui/TUILoadingEffect.h"
#include "tests/harness/Harness.h"
#include "tests/support/TempDir.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/tweeners/Tweeners.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::HarnessOptions;
using Type = TUILoading::Type;

namespace {

// The demo package's own loading screen and string table.
struct Screen {
    // The harness is built first, from the demo package. Component registration and the screen
    // size follow in the constructor, before a test can ask for the loading screen, whose template
    // needs the types and whose fit depends on the size.
    Harness h;
    Screen(int width = 1280, int height = 720) : h(Options()) {
        RegisterFrameworkComponents();
        RegisterDialogComponents();
        h.world().screen().width = width;
        h.world().screen().height = height;
    }
    // Static because it runs in the initializer of h, before the harness exists.
    static HarnessOptions Options() {
        HarnessOptions o;
        o.packagePath = test::SourcePath("content/demo/package");
        return o;
    }
    // Uses EXPECT since gtest's ASSERT macros cannot be used in a function that returns a value. A
    // null result is therefore reported but still handed to the caller.
    TUILoading* Make() {
        TUILoading* loading = TUILoading::current();
        EXPECT_NE(loading, nullptr);
        return loading;
    }
    static std::string Shown(const Ref<TUILabelLocalization>& label) { return label->uiLabel->text(); }
    std::vector<Json> Events(const std::string& kind) { return h.Events(kind); }
};

}  // namespace

TEST(TUILoading, TheScreenIsMadeOnceFromItsTemplateAndSurvivesSceneLoads) {
    Screen s;
    EXPECT_FALSE(TUILoading::CheckInstance()) << "asking never makes one";
    TUILoading* loading = s.Make();
    EXPECT_TRUE(TUILoading::CheckInstance());
    // A second request returns the same screen instead of making another.
    EXPECT_EQ(TUILoading::current(), loading);
    EXPECT_TRUE(loading->sceneObject()->persistent());
    EXPECT_EQ(loading->sceneObject()->parent(), nullptr);

    // As it is created: the download pieces hidden, texts empty, the background hidden until Init,
    // and the content root moved out of the way.
    EXPECT_FALSE(loading->rootDownLoading->activeSelf());
    EXPECT_FALSE(loading->loadingStatusLabel->sceneObject()->activeSelf());
    EXPECT_EQ(loading->loadingStatusLabel->text(), "");
    EXPECT_EQ(loading->labelTip->stringID, "UI_LOADING_TOOLTIP_1") << "only the visible text is emptied";
    EXPECT_EQ(loading->screenLabel->stringID, "");
    EXPECT_FALSE(loading->bgUITexture->sceneObject()->activeSelf());
    EXPECT_EQ(loading->loadingSceneUIRoot->localPosition(), (Vec3{10000, 10000, 0}));
    EXPECT_EQ(loading->loadingBarObj.Get(), loading->loadingBar->sceneObject());

    // The spinner overlay is a singleton of its own, with its own root object parked at the same
    // far offset. Its spinner stays hidden until Show(true), and its fade starts fully
    // transparent.
    TUILoadingEffect* effect = TUILoadingEffect::current();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->sceneObject()->position(), (Vec3{10000, 10000, 0}));
    EXPECT_FALSE(effect->uiRotationLoadingIcon->loadingImage->activeSelf());
    effect->uiRotationLoadingIcon->Show(true);
    EXPECT_TRUE(effect->uiRotationLoadingIcon->loadingImage->activeSelf());
    EXPECT_EQ(effect->uiFade->fadeTexture->alpha(), 0.0f);
}

TEST(TUILoading, AWideScreenFitsTheHeight) {
    // 2600 by 1200 is about 2.17 to 1 and fits the height, while 1280 by 1200 is about 1.07 to 1
    // and fits the width. Exactly one of the two flags is on in either case.
    for (auto [width, fitsHeight] : {std::pair{2600, true}, std::pair{1280, false}}) {
        Screen s(width, 1200);
        auto* root = s.Make()->uiRoot->GetComponent<UIRoot>();
        EXPECT_EQ(root->fitHeight, fitsHeight) << width;
        EXPECT_EQ(root->fitWidth, !fitsHeight) << width;
    }
}

TEST(TUILoadingEffect, TheSpinnerIsWhollyOnScreenAtEveryAspectRatio) {
    struct Row {
        int width, height;
    };
    // The ratios run from square (1080 by 1080) to about 2.22 to 1 (2400 by 1080), so both narrow
    // and wide fitting are covered.
    for (const Row& row : {Row{1024, 768}, Row{1280, 720}, Row{1920, 1080}, Row{2340, 1080}, Row{2400, 1080}, Row{1080, 1080}}) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        Screen s(row.width, row.height);
        TUILoadingEffect* effect = TUILoadingEffect::current();
        ASSERT_NE(effect, nullptr);
        effect->uiRotationLoadingIcon->Show(true);
        s.h.Step();
        auto* spinner = effect->uiRotationLoadingIcon->loadingImage->GetComponent<UIWidget>();
        auto* root = effect->sceneObject()->GetComponent<UIRoot>();
        ASSERT_TRUE(spinner && root);
        const RectF screen = root->screenRect();
        // The overlay is parked far from the world's origin while screenRect is relative to the
        // root, so the root's position is subtracted before corners are compared.
        const Vec3 origin = effect->sceneObject()->position();
        for (Vec2 corner : spinner->worldCorners()) {
            const Vec2 local{corner.x - origin.x, corner.y - origin.y};
            EXPECT_GE(local.x, screen.xMin);
            EXPECT_LE(local.x, screen.xMax);
            EXPECT_GE(local.y, screen.yMin);
            EXPECT_LE(local.y, screen.yMax);
        }
        EXPECT_EQ(spinner->width(), 56) << "the spinner keeps its size";
        const std::array<Vec2, 4> corners = spinner->worldCorners();
        // Corner 2 is the top right and corner 0 the bottom left. The right and bottom edges lie
        // 28 units inside the screen, which puts the centre of the 56 unit spinner 56 units from
        // the right side.
        EXPECT_NEAR(corners[2].x - origin.x, screen.xMax - 28, 0.5f) << "in the bottom right corner";
        EXPECT_NEAR(corners[0].y - origin.y, screen.yMin + 28, 0.5f);
    }
}

TEST(TUILoading, WithoutItsTemplateThereIsNoScreenAndAnError) {
    // A plain harness lacks the demo package, so neither template can be found.
    Harness h;
    RegisterDialogComponents();
    EXPECT_EQ(TUILoading::current(), nullptr);
    EXPECT_EQ(TUILoadingEffect::current(), nullptr);
    EXPECT_TRUE(Log::Contains("TUILoading: the loading screen template UI/OutGame/Common/ui_loading_scene is missing", LogLevel::Error));
    EXPECT_TRUE(Log::Contains("TUILoadingEffect: the template UI/OutGame/Common/ui_loading_effect cannot be made", LogLevel::Error));

    // This template loads but carries no TUILoading. The object made from it must be removed
    // again, which the empty world below confirms.
    h.WritePackageFile("resources/UI/OutGame/Common/ui_loading_scene.json", R"({"name": "Wrong", "components": [{"type": "UIWidget"}]})");
    EXPECT_EQ(TUILoading::current(), nullptr);
    EXPECT_TRUE(h.world().Objects().empty()) << "nothing left behind";
    TUILoading::ShowUI(false, Type::Lobby, "");  // hiding a screen that was never made does nothing
}

TEST(TUILoading, ThePercentageIsTheFlooredProgressAndStoreReviewHidesMarkedProgress) {
    struct Row {
        float value;
        int mark;
        bool storeReview;
        float bar;
        const char* shown;
    };
    // Text is the floor of a hundred times the bar: 0.999 gives 99, not 100. The 0.29 row guards
    // the precision: 0.29f is slightly below 0.29, so a product in double is about 28.9999992 and
    // would floor to 28, while the product rounded to float is 29. With the store review on, a
    // nonzero mark keeps the bar at 0 and the text empty, and a mark of 0 still shows.
    const Row rows[] = {
        {0.999f, 0, false, 0.999f, "99%"}, {1.0f, 0, false, 1.0f, "100%"}, {0.29f, 1, false, 0.29f, "29%"},
        {0.5f, 1, true, 0.0f, ""},         {0.5f, 0, true, 0.5f, "50%"},
        // Out of range the text follows the clamped bar.
        {1.5f, 0, false, 1.0f, "100%"},    {-0.2f, 1, false, 0.0f, "0%"},
        {std::numeric_limits<float>::quiet_NaN(), 0, false, 0.0f, "0%"},
        {std::numeric_limits<float>::infinity(), 0, false, 1.0f, "100%"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        Screen s;
        CommonCode::iosCheck = row.storeReview;
        TUILoading* loading = s.Make();
        loading->Init(Type::Ingame, "town", 0);
        loading->UpdateProgress(row.value, row.mark);
        EXPECT_FLOAT_EQ(loading->GetLoadingProgressValue(), row.bar);
        EXPECT_EQ(s.Shown(loading->percentLabel), row.shown);
        // The flag is static, so it is switched off again before the next row.
        CommonCode::iosCheck = false;
    }
}

TEST(TUILoading, DownloadProgressShowsSizesWithOneDecimalAndNothingToDownloadIsZero) {
    struct Row {
        float downloaded, total;
        const char* percent;
        const char* size;
    };
    // 2.5 of 10 is 0.25, shown as 25%. The second row would divide 0 by 0, and has to come out as
    // 0% rather than as not a number.
    for (const Row& row : {Row{2.5f, 10.0f, "25%", "2.5 MB / 10.0 MB"}, Row{0.0f, 0.0f, "0%", "0.0 MB / 0.0 MB"}}) {
        Screen s;
        TUILoading* loading = s.Make();
        loading->Init(Type::PreLoading, "", 1);
        loading->UpdateDownloadProgress(row.downloaded, row.total);
        EXPECT_EQ(s.Shown(loading->percentLabel), row.percent);
        // The status label is hidden when the screen is created, so the download update must
        // switch it on.
        EXPECT_TRUE(loading->loadingStatusLabel->sceneObject()->activeSelf());
        EXPECT_EQ(loading->loadingStatusLabel->text(), row.size);
    }
}

TEST(TUILoading, TheMarkerTravelsAlongTheActiveBar) {
    Screen s;
    TUILoading* loading = s.Make();
    // The bar is moved and resized before Init, because Init measures it to find the marker's
    // path.
    loading->downloadBar->sceneObject()->set_localPosition({0, -300, 0});
    loading->downloadBar->foregroundWidget->set_width(301);
    loading->Init(Type::PreLoading, "", 0);
    // The odd width shows the rounding: half of 301 in whole numbers is 150, so the path starts at
    // -150 and ends at -150 + 301 = 151. The height comes from the bar's own position.
    EXPECT_EQ(loading->posEffectStart, (Vec3{-150, -300, 0}));
    EXPECT_EQ(loading->posEffectEnd, (Vec3{151, -300, 0}));
    EXPECT_EQ(loading->distanceEffectX, 301);
    loading->UpdateProgress(0.5f, 0);
    // Half of the distance of 301 is 150.5, which puts the marker at 0.5.
    EXPECT_EQ(loading->loadingEffect->localPosition(), (Vec3{-150 + 150.5f, -300, 0}));
    loading->UpdateProgress(1.5f, 0);
    EXPECT_EQ(loading->loadingEffect->localPosition().x, 151) << "the marker stops at the bar's end";
    loading->UpdateProgress(-1.0f, 0);
    EXPECT_EQ(loading->loadingEffect->localPosition().x, -150);
    loading->UpdateProgress(0.5f, 0);
    // Hidden at the halfway point, so a move to the full bar would show as 151 instead of 0.5.
    loading->loadingEffect->SetActive(false);
    loading->UpdateProgress(1.0f, 0);
    EXPECT_EQ(loading->loadingEffect->localPosition().x, -150 + 150.5f) << "a hidden marker stays";
}

TEST(TUILoading, EachKindOfLoadingChoosesItsBackgroundAndBar) {
    struct Row {
        Type type;
        std::string param;
        int pick;  // what the random choice answers
        std::string key;
        int specialTips;
    };
    // A pick counts from 0 and the picture names from 1, so pick 1 gives the ending 02. A name in
    // param replaces the random choice, lobby pictures have a folder of their own, and the
    // tutorial type takes param as the whole key. Pick 9 in the game is the special background,
    // which sets the special tip index to 2. Otherwise the index is -1.
    const Row rows[] = {
        {Type::CharacterLoading, "", 1, "bundle_1/ui.loading_texture/loading_character_02", -1},
        {Type::Lobby, "town", 0, "bundle_1/ui.loading_outgame_texture/loading_town", -1},
        {Type::Ingame, "", 9, "bundle_1/ui.loading_texture/bg_common_026", 2},
        {Type::Ingame, "", 1, "bundle_1/ui.loading_texture/loading_common_02", -1},
        {Type::Ingame, "boss", 0, "bundle_1/ui.loading_texture/loading_boss", -1},
        {Type::MaxLevelTutorial, "bundle_1/ui.tutorial/bg_tutorial", 0, "bundle_1/ui.tutorial/bg_tutorial", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Screen s;
        auto supplied = Texture::FromImage(Image(4, 4, 0xff0000ff), "supplied");
        std::vector<std::string> asked;
        // Records the key asked for and always answers with the same texture, so the test sees
        // both what was requested and that the answer ended up on the background.
        TUILoading::assetSource = [&](const std::string& key) -> std::shared_ptr<Resource> {
            asked.push_back(key);
            return supplied;
        };
        TUILoading::randomRange = [&](int, int) { return row.pick; };
        TUILoading* loading = s.Make();
        loading->Init(row.type, row.param, 0);
        // Comparing the whole list also shows that the picture is requested once.
        EXPECT_EQ(asked, std::vector<std::string>{row.key});
        EXPECT_EQ(loading->bgUITexture->mainTexture(), supplied);
        EXPECT_TRUE(loading->bgUITexture->sceneObject()->activeSelf());
        EXPECT_EQ(loading->specialTipsIndex, row.specialTips);
        EXPECT_EQ(TUILoading::currentLoadingType, row.type);
        EXPECT_TRUE(loading->loadingBarObj->activeSelf());
        EXPECT_FALSE(loading->downloadBarObj->activeSelf());

        // A random tip: the special background's own tip wins whatever number comes up.
        TUILoading::randomRange = [](int low, int) { return low + 4; };
        loading->ShowTip();
        // The stub returns the fifth number of the range, hence TOOLTIP_5. The special background
        // ignores that number.
        EXPECT_EQ(loading->labelTip->stringID, row.specialTips == 2 ? "UI_LOADING_AWAKING_3" : "UI_LOADING_TOOLTIP_5");
        EXPECT_TRUE(loading->tipsPanel->activeSelf());
    }
}

TEST(TUILoading, TheBootFormShowsTheDownloadBarOnThePackedBackground) {
    Screen s;
    TUILoading* loading = s.Make();
    // This type uses the download bar and takes its picture from the package's own resources, so
    // no asset source is set up here.
    loading->Init(Type::PreLoading, "", 1);
    EXPECT_FALSE(loading->loadingBarObj->activeSelf());
    EXPECT_TRUE(loading->downloadBarObj->activeSelf());
    EXPECT_TRUE(loading->rootDownLoading->activeSelf());
    ASSERT_NE(loading->bgUITexture->mainTexture(), nullptr);
    EXPECT_EQ(loading->bgUITexture->mainTexture()->resourcePath(), "Textures/loading_common_01");
    EXPECT_EQ(s.Shown(loading->percentLabel), "0%");

    // A background the cache cannot supply leaves the picture as it was.
    TUILoading::assetSource = [](const std::string&) { return nullptr; };
    auto before = loading->bgUITexture->mainTexture();
    // The source now answers null, and the failed request must not blank the picture already
    // there.
    loading->Init(Type::Lobby, "town", 0);
    EXPECT_EQ(loading->bgUITexture->mainTexture(), before);
    loading->SetDefaultTexture();
    EXPECT_EQ(loading->bgUITexture->mainTexture()->resourcePath(), "Textures/loading_common_01");
}

TEST(TUILoading, TheStoryBoardStepsToItsEndAndShowsReplayThere) {
    Screen s;
    TUILoading* loading = s.Make();
    // Each event is logged, also when the story stands at its end, and the story does not run past
    // EndStep.
    for (int i = 0; i < 5; ++i) loading->OnStorBoardEvent("STORY_END");
    EXPECT_EQ(loading->storyType, TUILoading::eStoryType::EndStep);
    EXPECT_EQ(Log::Count("STORY_END EventType"), 5u);

    SceneObject* caption = loading->storyMentLabel->sceneObject();
    auto* fade = caption->GetComponent<TweenAlpha>();
    // Puts the fade at its end, so that a factor of 0 after the skip proves it was rewound.
    fade->set_tweenFactor(1);
    loading->OnClickSkip();
    EXPECT_TRUE(caption->activeSelf()) << "the first skip shows the caption";
    EXPECT_EQ(fade->tweenFactor(), 0.0f) << "from the start of its fade";
    EXPECT_FALSE(loading->btnSkip->activeSelf());
    EXPECT_TRUE(loading->btnReplay->activeSelf());

    loading->OnClickRePlay();
    EXPECT_EQ(loading->storyType, TUILoading::eStoryType::Step01);
    // The caption is still visible from the first skip, so this one advances from Step01 to Step02
    // instead of showing it.
    loading->OnClickSkip();
    EXPECT_EQ(loading->storyType, TUILoading::eStoryType::Step02) << "with the caption showing, a skip steps on";
    // This event swaps the buttons back, with skip shown and replay hidden.
    loading->OnStorBoardEvent("BTN_OPEN");
    EXPECT_TRUE(loading->btnSkip->activeSelf());
    EXPECT_FALSE(loading->btnReplay->activeSelf());
}

TEST(TUILoading, TheCaptionTakesAnIdOrIsCleared) {
    Screen s;
    TUILoading* loading = s.Make();
    loading->SetScreenLabel("UI_LOADING_TOOLTIP_2");
    // The text is there without a step, so setting the caption refreshes it at once.
    EXPECT_EQ(s.Shown(loading->screenLabel), "与好友组队挑战副本，可以获得额外奖励。");
    loading->SetScreenLabel("");
    EXPECT_EQ(s.Shown(loading->screenLabel), "");
    // The ID goes together with the text, which leaves no ID for a later refresh to look up.
    EXPECT_EQ(loading->screenLabel->stringID, "");
    loading->screenLabel = nullptr;
    loading->SetScreenLabel("UI_LOADING_TOOLTIP_2");  // a screen without a caption ignores it
}

TEST(TUILoading, HidingDestroysTheScreenAndTheNextOneIsNew) {
    Screen s;
    // Showing makes the screen and also initializes it with the type and parameter.
    TUILoading::ShowUI(true, Type::Lobby, "town");
    TUILoading* first = TUILoading::current();
    EXPECT_GT(TUILoading::startTime, 0) << "a lobby loading notes when it began";
    // The Ref turns false once the object is destroyed, so it can be tested afterwards, which a
    // raw pointer could not.
    Ref<SceneObject> object = first->sceneObject();
    // Hiding works in two stages: the object is switched off and no longer counts as the instance
    // at once, but is destroyed only during the next step.
    TUILoading::ShowUI(false, Type::Lobby, "");
    EXPECT_FALSE(TUILoading::CheckInstance());
    EXPECT_FALSE(object->activeSelf());
    s.h.Step();
    EXPECT_FALSE(object);
    // The new address is not compared with the old one, since memory that was freed can be used
    // again.
    EXPECT_NE(TUILoading::current(), nullptr);
}

TEST(DialogAutomation, TheLoadingScreensStatusAndProgressBecomeEventsWhenTheyChange) {
    Screen s;
    // Changes are picked up as the world steps, which is why a step follows each update. Two
    // updates made within one step are reported together.
    DialogAutomation::Install(s.h.world());
    TUILoading* loading = s.Make();
    loading->Init(Type::PreLoading, "", 1);
    s.h.Step();
    loading->UpdateDownloadStatus("UI_UPDATE_INIT_LOCAL");
    loading->UpdateProgress(0.25f, 1);
    s.h.Step();
    loading->UpdateProgress(0.25f, 1);  // unchanged: no event
    s.h.Step();
    loading->UpdateDownloadStatus("UI_UPDATE_CHECK_RESOURCES");
    // The percentage stays at 25, but the size text changes from empty, and that alone is enough
    // for a new progress event.
    loading->UpdateDownloadProgress(2.5f, 10.0f);
    s.h.Step();
    CommonCode::iosCheck = true;
    loading->UpdateProgress(0.5f, 1);  // hidden from the store review: nothing to report
    s.h.Step();
    CommonCode::iosCheck = false;

    auto status = s.Events("status");
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0]["id"], "UI_UPDATE_INIT_LOCAL");
    EXPECT_EQ(status[0]["text"], "正在初始化本地资源…");
    EXPECT_EQ(status[1]["id"], "UI_UPDATE_CHECK_RESOURCES");
    auto progress = s.Events("progress");
    // The three are 0% from Init, 25% without a size, and 25% with one. The repeated 0.25 and the
    // hidden progress add none.
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0]["percent"], 0);
    EXPECT_EQ(progress[1]["percent"], 25);
    EXPECT_EQ(progress[1]["size"], "");
    EXPECT_EQ(progress[2]["size"], "2.5 MB / 10.0 MB");

    // A screen made anew reports from scratch.
    TUILoading::ShowUI(false, Type::PreLoading, "");
    // The step completes the destruction of the old screen before a new one is made.
    s.h.Step();
    TUILoading::current()->Init(Type::PreLoading, "", 1);
    s.h.Step();
    // The fourth event comes from the new screen's Init, as nothing reported for the old screen is
    // carried over.
    EXPECT_EQ(s.Events("progress").size(), 4u);
}
