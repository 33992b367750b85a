#include "framework/launcher/ScenePreLoading.h"

#include <algorithm>
#include <limits>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/localization/TTable.h"
#include "framework/net/SaveData_Main.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/services/CrashReportManager.h"
#include "framework/services/CrashReportUpload.h"
#include "framework/services/GamePlayLog.h"
#include "framework/services/SettingUtil.h"
#include "framework/services/TPushManager.h"
#include "framework/ui/TUIHelperMain.h"
#include "framework/sound/TSoundManager.h"
#include "framework/ui/TUILoading.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

ScenePreLoading* ScenePreLoading::Ins = nullptr;

namespace {
StaticReset reset([] { ScenePreLoading::Ins = nullptr; });

// Counts a road while its frame task lives, whichever way it ends.
struct RunningRoad {
    // Refers to the launcher's own counter, so all roads running at once add to the same number.
    int& count;
    explicit RunningRoad(int& running) : count(running) { ++count; }
    ~RunningRoad() { --count; }
    // A copy would lower the count at its end without having raised it, so copying is ruled out.
    RunningRoad(const RunningRoad&) = delete;
    RunningRoad& operator=(const RunningRoad&) = delete;
};

// Starts inverted, so the first depth added sets both ends and a hierarchy without widgets stays
// recognisably empty. Depths 5 and 9 give low 5 and high 9.
struct DepthRange {
    int low = std::numeric_limits<int>::max();
    int high = std::numeric_limits<int>::min();
    bool empty() const { return low > high; }
};

// Inactive objects count: a button hidden now may show later.
void AddWidgetDepths(const SceneObject* object, DepthRange& range) {
    if (auto* widget = object->GetComponent<UIWidget>()) {
        range.low = std::min(range.low, widget->depth());
        range.high = std::max(range.high, widget->depth());
    }
    for (const SceneObject* child : object->children()) AddWidgetDepths(child, range);
}
}  // namespace

// The result may be null when the scene has no such object. A failed lookup is not remembered: the
// next call searches again.
SceneObject* ScenePreLoading::uiRoot() {
    if (!_uiRoot)
        if (SceneObject* found = world().FindObject("UI Root")) _uiRoot = found;
    return _uiRoot.Get();
}

void ScenePreLoading::Awake() {
    Ins = this;
    Log::Error("[MINI_DEBUG_CN] ScenePreLoading in minimal debug cn mode");
    if (TUIHelperMain::IsWideScreen())
        if (SceneObject* root = uiRoot())
            if (auto* scaling = root->GetComponent<UIRoot>()) {
                scaling->fitHeight = true;
                scaling->fitWidth = false;
            }

    // After the application has begun to quit the singletons answer none.
    if (auto* sound = TSoundManager::Instance()) sound->Init();
    if (auto* push = TPushManager::Instance()) push->Init();
    if (auto* crash = CrashReportManager::Instance()) crash->Init();
    CrashReportUpload::Start();

    GameData_Main::set_scene(GameData_Main::Scene::Loading);

    if (splashPanel) splashPanel->SetActive(false);
    isSdkInitSuc = false;

    ZefSDKCallback::InitCallback();
    try {
        // The slot outlives this component, so the handler holds it weakly.
        ZefSDKInterface::Instance()->OnInitSuc = [self = Ref<ScenePreLoading>(this)] {
            if (self) self->OnInitSuc();
        };
        ZefSDKInterface::Instance()->Init();
    } catch (const std::exception& e) {
        // No SDK to talk to: the splash waits as it would for an SDK that never answers.
        Log::Error(std::string("ZefSDKInterface: ") + e.what());
    }

    StartTask(ShowSplash(), "ShowSplash");
    // What the loading screen reads when the splash ends (its background, the texts of its
    // status line) is read meanwhile on other threads, out of the frames' way.
    TUILoading::Preload(world().resources());
    if (!TTable::_tUIStringTable) world().resources().Preload<TUIStringTable>(TTable::packedStringTablePath);

    auto& screen = world().screen();
    screen.orientation = ScreenOrientation::AutoRotation;
    screen.autorotateToLandscapeLeft = true;
    screen.autorotateToLandscapeRight = true;
    screen.autorotateToPortrait = false;
    screen.autorotateToPortraitUpsideDown = false;
    screen.sleepTimeout = ScreenState::NeverSleep;

    SettingUtil::SetFrameRate(SaveData_Main::GetFPS());

    showPolicyPopup = false;
}

void ScenePreLoading::Start() { StartTask(BootSequence(), "BootSequence"); }

void ScenePreLoading::OnDestroy() {
    // Another launcher may have put itself in Ins already; its pointer must survive the end of
    // this one.
    if (Ins == this) Ins = nullptr;
}

// Only raises a flag; ShowSplash polls it and continues in its own task.
void ScenePreLoading::OnInitSuc() { isSdkInitSuc = true; }

// Begins a new road with a fresh BootRun instead of resuming the failed stage. After the first
// splash splashPlaying is already false, so a retry does not wait for it.
void ScenePreLoading::ReStart() { StartTask(BootSequence(), "BootSequence"); }

void ScenePreLoading::AddDepth(SceneObject* target, int addPanel, int addWidget, bool isFirst) {
    TUIHelperMain::AddDepth(target, addPanel, addWidget, isFirst);
}

void ScenePreLoading::QuitApplication() {
    GamePlayLog::LogOut();
    world().Quit(0);
}

// May return null, in which case neither callback was stored in a dialog and the player sees no
// buttons. Callers that wait for an answer depend on a dialog having been made.
CommonDialog* ScenePreLoading::CreatePopup(const std::string& contentsID, CommonDialogType type, CommonDialogCallback callback1,
                                           CommonDialogCallback callback2, const std::vector<std::string>& contentsArgs) {
    Log::Error("CreatePopup");
    TUILoading* loading = TUILoading::current();
    UIWidget* dialogBase = loading ? loading->dialogBase.Get() : nullptr;
    // Without a loading screen the player must still learn why the road stopped: the boot scene's
    // own UI root takes the dialog.
    SceneObject* parent = dialogBase ? dialogBase->sceneObject() : uiRoot();
    if (!dialogBase) Log::Error("CreatePopup: there is no loading screen to show the dialog on");

    if (!commonDialogTemplate) {
        Log::Error("CreatePopup: the boot scene names no common dialog template");
        return nullptr;
    }
    SceneObject* object = PrefabLoader::Instantiate(commonDialogTemplate, parent);
    if (!object) return nullptr;
    auto* dialog = object->GetComponent<CommonDialog>();
    if (!dialog) {
        Log::Error("CreatePopup: the common dialog template has no CommonDialog");
        world().DestroyImmediate(object);
        return nullptr;
    }
    // Popups may show together (each download worker can raise one): a new one draws and takes
    // taps above every one still showing, never interleaved with it.
    int raise = dialogBase ? dialogBase->depth() : 0;
    // Popups destroyed since the last call are dropped first, because the next loop dereferences
    // each remaining entry.
    std::erase_if(popups_, [](const Ref<CommonDialog>& popup) { return !popup; });
    DepthRange shown, mine;
    for (const Ref<CommonDialog>& popup : popups_) AddWidgetDepths(popup->sceneObject(), shown);
    AddWidgetDepths(object, mine);
    // The new popup is measured before it is raised, so the raise is added in the comparison. With
    // a base depth of 100 and template depths 2 to 20, the first popup covers 102 to 120. For the
    // second, 102 is not above 120, so its raise becomes 120 + 1 - 2 = 119 and it covers 121 to
    // 139.
    if (!shown.empty() && !mine.empty() && mine.low + raise <= shown.high) raise = shown.high + 1 - mine.low;
    TUIHelperMain::AddDepth(object, 0, raise, true);
    // Added after the measuring, so that a popup is not compared with itself.
    popups_.push_back(dialog);
    dialog->InitCommonDialog(contentsID, type, std::move(callback1), std::move(callback2), nullptr, true, contentsArgs);
    dialog->deviceBackKeyEnabled = false;
    dialog->SetCloseBtnShow(false);
    if (loading && loading->uiRoot) dialog->SetDimmedAnchor(loading->uiRoot.Get());
    return dialog;
}

CommonDialog* ScenePreLoading::CreateRetryPopup(const std::string& contentsID) {
    Ref<ScenePreLoading> self(this);
    return CreatePopup(
        contentsID, CommonDialogType::ConfirmCancel,
        [self] {
            if (self) self->ReStart();
        },
        [self] {
            if (self) self->QuitApplication();
        });
}

// Both flags must be true before anything shows. isReciveIosCheckState starts true, so normally
// the SDK's answer is what counts. Then come 3 seconds of logo, a gap of 0.2 with neither page,
// and 3 seconds of tips: 6.2 seconds in all.
FrameTask ScenePreLoading::ShowSplash() {
    while (!(isSdkInitSuc && isReciveIosCheckState)) co_await WaitForEndOfFrame{};
    if (splashPanel) splashPanel->SetActive(true);
    if (logoPanel) logoPanel->SetActive(true);
    if (tipsPanel) tipsPanel->SetActive(false);
    world().events().Emit({{"event", "splash"}, {"page", "logo"}});
    co_await WaitForSeconds{3};
    if (logoPanel) logoPanel->SetActive(false);
    co_await WaitForSeconds{0.2};
    if (tipsPanel) tipsPanel->SetActive(true);
    world().events().Emit({{"event", "splash"}, {"page", "tips"}});
    co_await WaitForSeconds{3};
    if (splashPanel) splashPanel->SetActive(false);
    // Releases the boot road, so it comes after the splash is hidden.
    splashPlaying = false;
}

FrameTask ScenePreLoading::BootSequence() {
    // Constructed before the first wait, so a road still waiting for the splash is counted too.
    // Its destructor covers each co_return below.
    RunningRoad running(bootRoadsRunning);
    while (splashPlaying) co_await WaitForEndOfFrame{};
    world().events().Emit({{"event", "boot"}, {"stage", "splash-done"}});

    GamePlayLog::Init();
    if (TUILoading* loading = TUILoading::current()) loading->Init(TUILoading::Type::PreLoading, "", 1);

    // Lives in this task's frame. The stages take references into it, which hold because each
    // stage is awaited before the next begins.
    BootRun run;
    co_await InstallStreamingFiles(run.copyFile, run.ended);
    if (run.ended) co_return;

    co_await CheckVersion(run);
    if (run.ended) co_return;

    co_await PatchFlow(run.downloadURL, run.resourcesVersion, run.copyFile, run.ended);
    if (run.ended) co_return;
    // Follows the patch, so the table is read from the updated bundles. The call also takes the
    // loading screen away.
    LoadInstalledStringTable();

    co_await ServerStatusGate(run);
    if (run.ended) co_return;

    if (!LoadDlls()) co_return;
    // Started as a task of its own, so this road ends here and stops being counted.
    StartTask(LoadingNextScene(), "LoadingNextScene");
}

}  // namespace prelude
