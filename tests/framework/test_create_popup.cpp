/*
 * Drives the demo's boot scene through a test harness and checks how launcher dialogs are made,
 * stacked, closed and answered by rule. Most tests build a Boot and call Start, which installs the
 * answer rules, loads the scene, reports init success and waits out the splash. Only then is there
 * a loading screen for CreatePopup to hang a dialog on. Results are read back from the world's
 * objects, from the captured log, and from the "dialog" and "press" events that the harness
 * records. The launcher and the loading screen are reached through statics, so a test must start
 * its scene before it touches either.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "framework/Registration.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/ui/DialogRegistration.h"
#include "framework/ui/TUILoading.h"
#include "tests/framework/AcceptingVersionServer.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/harness/Harness.h"
#include "tests/support/TempDir.h"
#include "toolkit/core/UIWidget.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::HarnessOptions;
using T = CommonDialogType;

namespace {

// The demo's boot scene, run past its splash.
struct Boot {
    // Members are built in declaration order and destroyed in reverse, so the harness exists
    // before the version server and outlives it.
    Harness h;
    test::AcceptingVersionServer versionServer;
    // Component types are registered here, ahead of Start, because scene and prefab files name
    // their components by string and loading them needs those names known.
    Boot() : h(Options()) {
        RegisterFrameworkComponents();
        RegisterDialogComponents();
    }
    static HarnessOptions Options() {
        HarnessOptions o;
        o.packagePath = test::SourcePath("content/demo/package");
        return o;
    }
    // The rules go in before the scene loads, so they already hold for the first dialog that
    // appears. With the default empty list no rule presses anything and the test presses the
    // buttons itself. The extra step after the splash flag drops gives the loading screen a frame
    // to settle before a test looks at it.
    ScenePreLoading* Start(std::vector<DialogAnswer> answers = {}) {
        DialogAutomation::Install(h.world(), std::move(answers));
        // EXPECT and not ASSERT, since gtest's fatal macros return void and do not compile in a
        // function that returns a pointer. A failed load is therefore recorded but does not stop
        // the lines below.
        EXPECT_TRUE(h.world().LoadScene("0_preloading"));
        ScenePreLoading::Ins->OnInitSuc();
        EXPECT_TRUE(h.RunUntil([] { return !ScenePreLoading::Ins->splashPlaying; }, 1000));
        h.Step();
        return ScenePreLoading::Ins;
    }
    // Past the end of the road too, which takes the loading screen away with its dialogs.
    ScenePreLoading* StartAndPassTheRoad(std::vector<DialogAnswer> answers = {}) {
        ScenePreLoading* launcher = Start(std::move(answers));
        // BootStagePasses counts how often a stage has been passed, so 1 means the first run got
        // this far. After a restart the counts go on rising, which the retry test relies on.
        EXPECT_TRUE(RunWithLoopback(h, [&] { return BootStagePasses(h, "string-table") == 1; }));
        return launcher;
    }
    std::vector<Json> Events(const std::string& kind) { return h.Events(kind); }
};

}  // namespace

// Start alone must bring up the loading screen in its download form: the download bar visible, the
// ordinary loading bar switched off, and the label at zero before any progress is reported.
TEST(BootRoad, AfterTheSplashTheLoadingScreenShowsInItsBootForm) {
    Boot b;
    b.Start();
    ASSERT_TRUE(TUILoading::CheckInstance());
    TUILoading* loading = TUILoading::current();
    EXPECT_EQ(TUILoading::currentLoadingType, TUILoading::Type::PreLoading);
    EXPECT_TRUE(loading->downloadBarObj->activeInHierarchy());
    EXPECT_FALSE(loading->loadingBarObj->activeSelf());
    EXPECT_EQ(loading->percentLabel->uiLabel->text(), "0%");
}

TEST(CreatePopup, TheDialogSitsAboveTheLoadingScreenAndOnlyItsButtonsDismissIt) {
    Boot b;
    ScenePreLoading* launcher = b.Start();
    TUILoading* loading = TUILoading::current();
    // Drops what the boot logged, so the check for "CreatePopup" below can only match a line
    // written by this call.
    Log::ClearCapture();
    int retried = 0, quit = 0;
    CommonDialog* dialog = launcher->CreatePopup("UI_UPDATE_FILE", T::ConfirmCancel, [&] { ++retried; }, [&] { ++quit; }, {"12.50"});
    ASSERT_NE(dialog, nullptr);
    // Creating a popup writes an Error-level line even when it succeeds; the dialog was just
    // checked to be non-null.
    EXPECT_TRUE(Log::Contains("CreatePopup", LogLevel::Error));

    EXPECT_EQ(dialog->sceneObject()->parent(), loading->dialogBase->sceneObject());
    const int base = loading->dialogBase->depth();
    // Depths are shifted and not reassigned: the button comes out at base + 4 and the root widget
    // at base + 0, so the template's own order between its widgets survives.
    EXPECT_EQ(dialog->button01->depth(), base + 4) << "every widget rises by the dialog base's depth";
    EXPECT_EQ(dialog->rootWidget()->depth(), base);
    EXPECT_FALSE(dialog->deviceBackKeyEnabled);
    EXPECT_FALSE(dialog->closeBtn->activeSelf());
    EXPECT_EQ(dialog->dimmed->leftAnchor.target.Get(), loading->uiRoot.Get());
    // The "12.50" argument is filled into the message, and the label keeps its colour tags as raw
    // text.
    EXPECT_EQ(dialog->contents->uiLabel->text(), "[3c3c3c]发现新的资源更新（12.50 MB），是否立即下载？\n建议在Wi-Fi环境下下载。[-]");

    // Taken before the press because the dialog is destroyed some frames later. The Ref then tests
    // false, whereas a plain pointer could not tell.
    Ref<SceneObject> object = dialog->sceneObject();
    dialog->RunButton01Callback();
    EXPECT_EQ(retried, 1);
    EXPECT_TRUE(b.h.RunUntil([&] { return !object; }, 60)) << "a boot dialog closes after its callback";
    // Checked after the dialog has gone, so this also shows that closing does not run the second
    // button's callback.
    EXPECT_EQ(quit, 0);
}

namespace {
// Every widget depth in a dialog, hidden pieces included.
std::vector<int> WidgetDepths(const SceneObject* object) {
    // Goes depth first, an object's own widget before those of its children. An object without a
    // UIWidget adds nothing, so a tree with no widgets gives an empty vector, and the callers
    // below dereference min_element without checking for that.
    std::vector<int> depths;
    if (auto* widget = object->GetComponent<UIWidget>()) depths.push_back(widget->depth());
    for (const SceneObject* child : object->children())
        for (int d : WidgetDepths(child)) depths.push_back(d);
    return depths;
}
}  // namespace

// Compares whole depth ranges, not just root widgets: the lowest widget of a later popup must lie
// above the highest of the one before. If the first spans base to base + n, the second has to
// start at base + n + 1 or higher, so no piece of one dialog can show through another.
TEST(CreatePopup, APopupMadeWhileOthersShowGoesAboveThemAll) {
    Boot b;
    ScenePreLoading* launcher = b.Start();
    const int base = TUILoading::current()->dialogBase->depth();
    CommonDialog* network = launcher->CreatePopup("CM_NETWORK_NET_REACHABLE", T::Confirm, nullptr, nullptr);
    CommonDialog* writeError = launcher->CreatePopup("UI_UPDATE_WRITE_ERROR", T::ConfirmCancel, nullptr, nullptr);
    CommonDialog* third = launcher->CreatePopup("UI_UPDATE_CHECKFAILED", T::ConfirmCancel, nullptr, nullptr);
    ASSERT_TRUE(network && writeError && third);
    const std::vector<int> first = WidgetDepths(network->sceneObject());
    const std::vector<int> second = WidgetDepths(writeError->sceneObject());
    const std::vector<int> last = WidgetDepths(third->sceneObject());
    EXPECT_EQ(*std::min_element(first.begin(), first.end()), base) << "the first rises by the dialog base alone";
    EXPECT_GT(*std::min_element(second.begin(), second.end()), *std::max_element(first.begin(), first.end()));
    EXPECT_GT(*std::min_element(last.begin(), last.end()), *std::max_element(second.begin(), second.end()));

    // Once the others have gone, a new popup starts again just above the dialog base.
    for (CommonDialog* dialog : {network, writeError, third}) dialog->RunButton01Callback();
    // A null callback still closes its dialog. The wait matters because closing takes some frames,
    // and a dialog still in the world could push the next popup's depth up.
    EXPECT_TRUE(b.h.RunUntil([&] { return b.h.world().FindObjectsOfType<CommonDialog>().empty(); }, 60));
    CommonDialog* alone = launcher->CreatePopup("UI_MAINTENANCE", T::Confirm, nullptr, nullptr);
    const std::vector<int> again = WidgetDepths(alone->sceneObject());
    EXPECT_EQ(*std::min_element(again.begin(), again.end()), base);
}

// Covers a null template and a valid one whose object has a UIWidget but no CommonDialog. In the
// second case an object may be built before the lack is noticed, so the object count is compared
// straight after the call, with no step in between: the leftover must not wait for a later frame
// to go.
TEST(CreatePopup, ATemplateThatMakesNoCommonDialogGivesNoneAndLeavesNothing) {
    Boot b;
    ScenePreLoading* launcher = b.Start();
    for (auto source : {std::shared_ptr<Template>(), Template::FromText(R"({"name": "NotADialog", "components": [{"type": "UIWidget"}]})", "x.json").value()}) {
        launcher->commonDialogTemplate = source;
        const auto before = b.h.world().Objects().size();
        EXPECT_EQ(launcher->CreatePopup("UI_MAINTENANCE", T::Confirm, nullptr, nullptr), nullptr);
        EXPECT_EQ(b.h.world().Objects().size(), before);
    }
}

// Loads a two-object scene without running a splash, so no loading screen is ever made. The dialog
// template is bare, with no buttons, labels or dimmer, and CreatePopup has to cope with those
// pieces being absent.
TEST(CreatePopup, WithoutALoadingScreenTheDialogStillShowsOnTheBootScenesRoot) {
    Harness h;
    RegisterFrameworkComponents();
    RegisterDialogComponents();
    // Both files must be written before LoadScene. The launcher's "UI/dialog" refers to this one,
    // under resources and without its extension.
    h.WritePackageFile("resources/UI/dialog.json", R"({"name": "D", "components": [{"type": "UIWidget"}, {"type": "CommonDialog"}]})");
    h.WritePackageFile("scenes/boot.json", R"({"objects": [
        {"name": "Launcher", "components": [{"type": "ScenePreLoading", "commonDialogTemplate": "UI/dialog"}]},
        {"name": "UI Root", "components": [{"type": "UIRoot"}]}]})");
    ASSERT_TRUE(h.world().LoadScene("boot"));
    CommonDialog* dialog = ScenePreLoading::Ins->CreatePopup("UI_MAINTENANCE", T::Confirm, nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->sceneObject()->parent(), ScenePreLoading::Ins->uiRoot());
    EXPECT_TRUE(Log::Contains("CreatePopup: there is no loading screen to show the dialog on", LogLevel::Error));
}

TEST(CreatePopup, RetryRunsTheBootRoadAgainAndQuitReportsAndQuits) {
    Boot b;
    ScenePreLoading* launcher = b.StartAndPassTheRoad();
    TUILoading* loading = TUILoading::current();
    // Moves the label off zero first; otherwise the "0%" check after the restart would pass even
    // if nothing had been reset.
    loading->UpdateProgress(0.5f, 0);
    launcher->CreatePopup("UI_UPDATE_CHECKFAILED", T::ConfirmCancel, [launcher] { launcher->ReStart(); },
                          [launcher] { launcher->QuitApplication(); })
        ->RunButton01Callback();
    // The first pass came from Start, so a count of 2 proves that the retry ran the road again.
    // The label is then read through the pointer taken before the restart, which means the same
    // loading screen is reused.
    ASSERT_TRUE(b.h.RunUntil([&] { return BootStagePasses(b.h, "splash-done") == 2; }, 10));
    EXPECT_EQ(loading->percentLabel->uiLabel->text(), "0%") << "the loading screen is prepared again";

    // Button two runs the second callback. Quitting only sets a flag and an exit code on the
    // application, so the test process carries on and can read them.
    launcher->CreatePopup("UI_UPDATE_CHECKFAILED", T::ConfirmCancel, nullptr, [launcher] { launcher->QuitApplication(); })
        ->RunButton02Callback();
    EXPECT_TRUE(b.h.world().application().quitRequested);
    EXPECT_EQ(b.h.world().application().exitCode, 0);
}

// Follows one dialog frame by frame: nothing is announced on creation, the first step announces it
// with its final captions, and the second step presses the button. The two events must therefore
// carry frame numbers exactly one apart.
TEST(DialogAutomation, ADialogIsAnnouncedOnceDrawnAndAnsweredOnTheNextFrame) {
    Boot b;
    ScenePreLoading* launcher = b.StartAndPassTheRoad({{"UI_UPDATE_NOTREACHABLE", 2}, {"*", 1}});
    int first = 0, second = 0;
    launcher->CreatePopup("UI_UPDATE_NOTREACHABLE", T::ConfirmCancel, [&] { ++first; }, [&] { ++second; });
    EXPECT_TRUE(b.Events("dialog").empty()) << "not before its captions show";
    b.h.Step();
    auto dialogs = b.Events("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]["id"], "UI_UPDATE_NOTREACHABLE");
    EXPECT_EQ(dialogs[0]["type"], "ConfirmCancel");
    EXPECT_EQ(dialogs[0]["text"], "网络未连接，请检查网络设置后重试。");
    EXPECT_EQ(dialogs[0]["buttons"], Json::array({"确定", "取消"}));
    EXPECT_EQ(second, 0);
    b.h.Step();
    EXPECT_EQ(second, 1) << "the rule naming the dialog wins over *";
    EXPECT_EQ(first, 0);
    auto presses = b.Events("press");
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0]["button"], 2);
    EXPECT_EQ(presses[0]["frame"], dialogs[0]["frame"].get<int>() + 1);

    // Any other dialog takes the wildcard; a one-button dialog shows only its first caption.
    launcher->CreatePopup("UI_MAINTENANCE", T::Confirm, [&] { ++first; }, nullptr);
    // Two steps again, one to announce and one to press. The new dialog is entry 1 of the event
    // list, since the events of the first are kept.
    b.h.Step(2);
    EXPECT_EQ(b.Events("dialog")[1]["buttons"], Json::array({"确定"}));
    EXPECT_EQ(first, 1);
}

// Builds the dialog by hand, not through CreatePopup, so that it opens with its zoom;
// InitCommonDialog fills it in before InitDialog starts it. After six steps it is still growing
// and must not be announced.
TEST(DialogAutomation, ADialogThatZoomsInIsAnnouncedOnceItIsWhole) {
    Boot b;
    ScenePreLoading* launcher = b.Start({{"*", 1}});
    auto* dialog = PrefabLoader::Instantiate<CommonDialog>(launcher->commonDialogTemplate, launcher->uiRoot());
    dialog->InitCommonDialog("UI_MAINTENANCE", T::Confirm, nullptr, nullptr);
    dialog->InitDialog();
    Ref<SceneObject> object = dialog->sceneObject();
    b.h.Step(6);
    EXPECT_TRUE(b.Events("dialog").empty()) << "half-way through its zoom";
    // RunUntil stops on the first frame that has the event, so the scale read next is the one at
    // which the dialog was announced.
    ASSERT_TRUE(b.h.RunUntil([&] { return !b.Events("dialog").empty(); }, 30));
    EXPECT_EQ(object->localScale(), Vec3::One());
    EXPECT_TRUE(b.h.RunUntil([&] { return !object; }, 30)) << "then answered";
}

// The rule asks for button two on a dialog that has one button, so it must neither press nor
// report anything. Both callbacks raise the same counter, so a press falling through to either
// would show. The direct press afterwards is reported at once, without a step.
TEST(DialogAutomation, APressOfAnAbsentButtonWaitsAndAPersonsPressIsReportedToo) {
    Boot b;
    ScenePreLoading* launcher = b.StartAndPassTheRoad({{"*", 2}});
    int pressed = 0;
    CommonDialog* dialog = launcher->CreatePopup("UI_MAINTENANCE", T::Confirm, [&] { ++pressed; }, [&] { ++pressed; });
    b.h.Step(3);
    EXPECT_EQ(pressed, 0) << "a Confirm dialog shows no second button";
    EXPECT_TRUE(b.Events("press").empty());
    dialog->RunButton01Callback();
    auto presses = b.Events("press");
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0]["id"], "UI_MAINTENANCE");
    EXPECT_EQ(presses[0]["button"], 1);
}

// The split is at the last equals sign, so "A=B=2" gives the id "A=B" and button 2. An empty id, a
// missing or empty number, and a button other than 1 or 2 are refused.
TEST(DialogAutomation, AnswerRulesAreIdEqualsOneOrTwo) {
    struct Row {
        const char* rule;
        bool ok;
        DialogAnswer answer;
    };
    const Row rows[] = {
        {"UI_UPDATE_FILE=1", true, {"UI_UPDATE_FILE", 1}}, {"*=2", true, {"*", 2}}, {"A=B=2", true, {"A=B", 2}},
        {"UI_UPDATE_FILE=3", false, {}},                   {"=1", false, {}},       {"UI_UPDATE_FILE", false, {}},
        {"X=", false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule);
        auto answer = ParseDialogAnswer(row.rule);
        // Must be fatal: the lines below read the value or the error according to this result.
        ASSERT_EQ(answer.has_value(), row.ok);
        if (answer) EXPECT_EQ(*answer, row.answer);
        else EXPECT_NE(answer.error().reason.find(row.rule), std::string::npos) << "names what was given: " << answer.error().Text();
    }
}
