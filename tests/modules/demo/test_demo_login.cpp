// The demo game's login scene with its module's code built in: the scene document of the demo
// content, the framework, and the publisher SDK's stand-in as the package configures it.
#include <gtest/gtest.h>

#include <map>

#include "tests/modules/demo/DemoModuleHost.h"
#include "framework/Registration.h"
#include "framework/localization/TTable.h"
#include "framework/localization/TUILabelLocalization.h"
#include "framework/net/SaveData_Main.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "framework/ui/DialogAutomation.h"
#include "tests/harness/Harness.h"
#include "toolkit/events/EventDelegate.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/widgets/UIButton.h"
#include "toolkit/widgets/UILabel.h"

using namespace prelude;

namespace {

// The package is used straight from the source tree. dataPath stays empty, so each harness gets a
// fresh data folder and no stored language carries over, unless a test sets the path itself.
test::HarnessOptions DemoPackage() {
    test::HarnessOptions options;
    options.packagePath = test::SourcePath("content/demo/package");
    return options;
}

// The login scene as the launcher hands over to it.
void OpenLoginScene(test::Harness& h) {
    RegisterFrameworkComponents();
    DialogAutomation::Install(h.world());
    InstallSdkStandIn(h.world());
    // EXPECT records a failure and lets the remaining steps run.
    EXPECT_TRUE(test::EnterDemoModule(h.world()));
    test::AddLoginSceneSource(h.world());
    // As the launcher leaves them: the SDK's callback receiver, and the SDK initialised.
    ZefSDKCallback::InitCallback();
    ZefSDKInterface::Instance()->Init();
    EXPECT_TRUE(h.world().LoadScene("2_login"));
    // One second of game time at the default step of 1/60, for the scene to settle before a test
    // looks at it.
    h.Step(60);
}

std::string Title(test::Harness& h) { return h.world().FindObject("UI Root/Title")->GetComponent<UILabel>()->text(); }

struct DemoLogin : ::testing::Test {
    test::Harness h{DemoPackage()};

    DemoLogin() { OpenLoginScene(h); }

    // An empty path means the root itself, and "LoginPanel" becomes "UI Root/LoginPanel".
    SceneObject* Find(const std::string& path) { return h.world().FindObject(path.empty() ? "UI Root" : "UI Root/" + path); }
    void Press(const std::string& path) {
        SceneObject* object = Find(path);
        ASSERT_TRUE(object) << path;
        // Runs the click handlers directly, with no pointer input, so what they change at once can
        // be checked without a frame in between.
        EventDelegate::Execute(object->GetComponent<UIButton>()->onClick);
    }
    // The text of every localized label the scene shows, by object path.
    std::map<std::string, std::string> LabelTexts() {
        // Keyed by path so that texts taken before and after a switch can be matched label by
        // label. Each localized label must have its UILabel on the same object.
        std::map<std::string, std::string> texts;
        for (auto* label : Find("")->GetComponentsInChildren<TUILabelLocalization>())
            texts[label->sceneObject()->path()] = label->sceneObject()->GetComponent<UILabel>()->text();
        return texts;
    }
    // A panel under a hidden parent counts as not shown, and so does one that cannot be found.
    bool Shows(const std::string& path) { return Find(path) && Find(path)->activeInHierarchy(); }
};

TEST_F(DemoLogin, TheLoginButtonAsksTheSdkAndShowsItsAnswerThenTheWelcome) {
    ASSERT_TRUE(Shows("LoginPanel"));
    EXPECT_FALSE(Shows("WelcomePanel"));
    Press("LoginPanel/LoginButton");
    // The SDK's answer may take some frames; 600 of them are ten seconds of game time.
    ASSERT_TRUE(h.RunUntil([&] { return !h.Events("dialog").empty(); }, 600));
    auto dialog = h.Events("dialog").back();
    EXPECT_EQ(dialog["id"], "DEMO_LOGIN_ANSWER");
    std::string text = dialog["text"];
    EXPECT_NE(text.find("Demo Player"), std::string::npos) << text;
    EXPECT_NE(text.find("10001"), std::string::npos) << text;
    // No frame is stepped after the dialog event is seen, so the panels must have changed over by
    // the time the dialog is reported.
    EXPECT_TRUE(Shows("WelcomePanel"));
    EXPECT_FALSE(Shows("LoginPanel"));
    EXPECT_NE(Find("WelcomePanel/Welcome")->GetComponent<UILabel>()->text().find("Demo Player"), std::string::npos);
}

TEST_F(DemoLogin, TheLanguageSwitchChangesEveryLabelAtOnceAndComesBackAfterFive) {
    auto before = LabelTexts();
    // Without this the loop below would pass on a scene with no localized labels.
    ASSERT_GE(before.size(), 4u) << "title, version, login and language";
    Press("LanguageButton");
    // Read without a step, so each label must change within the click itself.
    auto after = LabelTexts();
    for (auto& [path, text] : before) EXPECT_NE(after[path], text) << path << " kept its text";
    // With the press above this makes five, once round the languages and back to the first.
    for (int i = 0; i < 4; ++i) Press("LanguageButton");
    EXPECT_EQ(LabelTexts(), before);
    EXPECT_EQ(h.Events("game").size(), 6u) << "the page shown, then five language changes";
}

TEST(DemoLoginLanguage, TheSceneSpeaksTheStoredLanguageElseTheDevicesElseEnglish) {
    struct Row {
        const char* name;
        SystemLanguage device;
        std::optional<SystemLanguage> stored;
        const char* title;
    };
    // A stored language wins over the device's, and one the game lacks falls back to English.
    // Plain Chinese and Traditional Chinese must give different titles, 演示 against 示范.
    const Row rows[] = {
        {"a Korean device", SystemLanguage::Korean, std::nullopt, "프렐류드 데모"},
        {"a Japanese device", SystemLanguage::Japanese, std::nullopt, "プレリュード デモ"},
        {"the engine's plain Chinese", SystemLanguage::Chinese, std::nullopt, "序曲 演示"},
        {"Traditional Chinese stored on an English device", SystemLanguage::English, SystemLanguage::ChineseTraditional, "序曲 示範"},
        {"a language the game does not speak", SystemLanguage::French, std::nullopt, "Prelude Demo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new harness for each row, so that a language stored by one row does not decide the
        // next.
        test::Harness h{DemoPackage()};
        h.world().application().systemLanguage = row.device;
        // After the harness is made, since that starts from clean process-wide state, and before
        // the scene opens, since the scene takes its language then.
        if (row.stored) SaveData_Main::SetLanguage(*row.stored);
        OpenLoginScene(h);
        EXPECT_EQ(Title(h), row.title);
    }
}

TEST(DemoLoginLanguage, TheSwitchStoresItsChoiceForTheNextStart) {
    // Declared outside the loop so that the folder outlives both runs. The first run's harness is
    // destroyed at the end of its pass, before the second opens the same data.
    test::TempDir data;
    std::string switched;
    for (int run = 0; run < 2; ++run) {
        test::HarnessOptions options = DemoPackage();
        options.dataPath = data.path();
        test::Harness h{options};
        OpenLoginScene(h);
        if (run == 0) {
            EventDelegate::Execute(h.world().FindObject("UI Root/LanguageButton")->GetComponent<UIButton>()->onClick);
            switched = Title(h);
        } else {
            EXPECT_EQ(Title(h), switched);
        }
    }
    // Two equal titles would also come from a switch that did nothing, so the title itself is
    // pinned.
    EXPECT_EQ(switched, "프렐류드 데모") << "English, then Korean";
}

TEST(DemoLoginLayout, EveryWidgetLiesWithinTheScreenAndItsSafeArea) {
    struct Row {
        int width, height;
        ScreenState::Area safeArea;  // empty: the whole screen
    };
    // A 2400 × 1080 phone with a camera cut-out along its left edge.
    for (Row row : {Row{1280, 720, {}}, Row{2400, 1080, {}}, Row{640, 360, {}}, Row{2400, 1080, {110, 0, 2290, 1080}}}) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + (row.safeArea.width ? " with a cut-out" : ""));
        test::Harness h{DemoPackage()};
        // The screen is set before the scene opens, so the first layout already uses this size and
        // safe area.
        h.world().screen().width = row.width;
        h.world().screen().height = row.height;
        h.world().screen().safeArea = row.safeArea;
        OpenLoginScene(h);
        // Shown once the notice dialog's bundle is loaded, which this test has none of.
        h.world().FindObject("UI Root/DemoData")->Find("NoticeButton")->SetActive(true);
        // One frame for the layout to take in the button just shown.
        h.Step();
        const ScreenState::Area safe = h.world().screen().SafeAreaOrScreen();
        SceneObject* uiRoot = h.world().FindObject("UI Root");
        const Affine2 toScreen = uiRoot->GetComponent<UIRoot>()->RootToScreen();
        int checked = 0;
        for (UIWidget* widget : uiRoot->GetComponentsInChildren<UIWidget>()) {
            // Hidden widgets are not on the screen, and the background may reach past the safe
            // area.
            if (!widget->sceneObject()->activeInHierarchy() || widget->sceneObject()->name() == "Background") continue;
            ++checked;
            for (Vec2 corner : widget->worldCorners()) {
                Vec2 p = toScreen.Apply(corner);  // y down from the top
                // Half a pixel is allowed for rounding on each side. With the cut-out, x must lie
                // between 109.5 and 2400.5, as 110 + 2290 = 2400.
                EXPECT_GE(p.x, safe.x - 0.5f) << widget->sceneObject()->path();
                EXPECT_LE(p.x, safe.x + safe.width + 0.5f) << widget->sceneObject()->path();
                // The safe area's y counts up from the bottom while p.y counts down from the top,
                // so the bounds are flipped. On a height of 1080, an area with y 40 and height
                // 1000 would run from 1080 - 40 - 1000 = 40 to 1080 - 40 = 1040.
                EXPECT_GE(p.y, row.height - safe.y - safe.height - 0.5f) << widget->sceneObject()->path();
                EXPECT_LE(p.y, row.height - safe.y + 0.5f) << widget->sceneObject()->path();
            }
        }
        // Keeps the loop from passing because it found too few widgets to check.
        EXPECT_GE(checked, 12) << "title, version, buttons, captions, data lines";
        // The title keeps a margin from the top, the notice button from the corner.
        const Vec2 titleTop = toScreen.Apply(h.world().FindObject("UI Root/Title")->GetComponent<UIWidget>()->worldCorners()[1]);
        // At least a twentieth of the height: 36 pixels of 720, 54 of 1080.
        EXPECT_GE(titleTop.y, 0.05f * float(row.height));
    }
}

TEST_F(DemoLogin, LogoutReturnsToAFreshLoginScreen) {
    Press("LoginPanel/LoginButton");
    ASSERT_TRUE(h.RunUntil([&] { return Shows("WelcomePanel"); }, 600));
    Press("WelcomePanel/LogoutButton");
    // Opening the scene gave the first event; the second is the load that logout asks for.
    ASSERT_TRUE(h.RunUntil([&] { return h.Events("scene").size() == 2; }, 600));
    h.Step();
    EXPECT_TRUE(Shows("LoginPanel"));
    EXPECT_FALSE(Shows("WelcomePanel"));
}

}  // namespace
