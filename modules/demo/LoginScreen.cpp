/*
 * Runs the login scene: it passes button taps to the SDK and turns the SDK's answers into dialogs
 * and a switch between two panels. Awake prepares the labels and fills the SDK's callback slots,
 * and Start fades the scene in and then reports the page. Login returns no answer itself; the
 * outcome arrives later through OnLoginSuc or OnResult.
 */
#include "modules/demo/LoginScreen.h"

#include <fmt/format.h>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/launcher/SceneLoadUtil.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/TUILoadingEffect.h"
#include "modules/demo/DemoVersion.h"
#include "modules/demo/LanguageSwitch.h"

namespace prelude::demo {

namespace {
// Dialogs of the login scene draw above its own widgets.
constexpr int kDialogDepth = 100;
constexpr float kRevealSeconds = 0.3f;
}  // namespace

void LoginScreen::Awake() {
    GameData_Main::set_scene(GameData_Main::Scene::Login);
    // The string table refreshes the labels under this root when the language changes.
    GameData_Main::lobbyUIRoot = uiRoot;
    // Comes after the UI root is set, so that its labels are refreshed, and before the version
    // label is built in the chosen language.
    LanguageSwitch::ApplyStoredLanguage();
    if (versionLabel) {
        versionLabel->AddFormatValue(false, std::to_string(kDemoModuleVersion), true);
        versionLabel->UpdateLocale();
    }
    ShowPanel(false);

    // The SDK's slots outlive this scene, so the handlers hold the screen weakly.
    ZefSDKInterface* sdk = ZefSDKInterface::Instance();
    Ref<LoginScreen> self(this);
    sdk->OnLoginSuc = [self](const ZefSDKLoginResult& result) {
        if (self) self->OnLoginSuc(result);
    };
    // Captures nothing, so it needs no living screen to change the scene.
    sdk->OnLogout = [] { SceneLoadUtil::LoadScene(SceneLoadUtil::sceneNames[1]); };
    sdk->OnResult = [self](std::int32_t code, const std::string& msg) {
        if (self) self->OnResult(code, msg);
    };
}

void LoginScreen::Start() { StartTask(Reveal(), "Reveal"); }

FrameTask LoginScreen::Reveal() {
    // Without a loading effect or its fade, the task goes straight to the event below.
    TUILoadingEffect* effect = TUILoadingEffect::CheckInstance() ? TUILoadingEffect::current() : nullptr;
    if (TUIFade* fade = effect ? effect->uiFade.Get() : nullptr) {
        // Waiting here keeps the cover active until the fade has ended, and holds back the event
        // too.
        co_await StartTask(fade->FadeIn(kRevealSeconds));
        // A clear cover would still take the taps meant for the buttons.
        if (SceneObject* cover = fade->CachedSceneObject()) cover->SetActive(false);
    }
    world().events().Emit({{"event", "game"}, {"page", "login"}, {"module", kDemoModuleVersion}});
}

void LoginScreen::Login() { ZefSDKInterface::Instance()->Login(); }

void LoginScreen::Logout() {
    // Only a false return is handled here. Otherwise the scene changes when the SDK calls the
    // OnLogout slot set in Awake.
    if (!ZefSDKInterface::Instance()->Logout()) ShowDialog("DEMO_LOGOUT_UNSUPPORTED", {});
}

void LoginScreen::OnLoginSuc(const ZefSDKLoginResult& result) {
    // Despite its name, this handler also receives failed logins. They return early, leaving the
    // panels as they were.
    if (!result.isSuc) {
        ShowDialog("DEMO_LOGIN_FAILED", {result.errorMsg.value_or("")});
        return;
    }
    std::string name = result.userName.value_or("");
    ShowDialog("DEMO_LOGIN_ANSWER", {name, std::to_string(result.userID)});
    if (welcomeLabel) {
        welcomeLabel->AddFormatValue(false, name, true);
        welcomeLabel->UpdateLocale();
    }
    ShowPanel(true);
}

// Shares its text with a failed login but fills it with the code; the message goes only to the
// log.
void LoginScreen::OnResult(std::int32_t code, const std::string& msg) {
    Log::Warning(fmt::format("The SDK answered {} ({})", code, msg));
    ShowDialog("DEMO_LOGIN_FAILED", {std::to_string(code)});
}

// Exactly one of the two panels is active after this when both are set.
void LoginScreen::ShowPanel(bool loggedIn) {
    if (loginPanel) loginPanel->SetActive(!loggedIn);
    if (welcomePanel) welcomePanel->SetActive(loggedIn);
}

void LoginScreen::ShowDialog(const std::string& contentsID, const std::vector<std::string>& contentsArgs) {
    // Each call makes a new dialog from the template, so nothing carries over from an earlier one.
    auto* dialog = PrefabLoader::Instantiate<CommonDialog>(commonDialogTemplate, uiRoot.Get());
    if (!dialog) {
        Log::Error("LoginScreen: the common dialog template cannot make a dialog");
        return;
    }
    dialog->AddWidgetDepth(kDialogDepth);
    dialog->InitCommonDialog(contentsID, CommonDialogType::Confirm, nullptr, nullptr, contentsArgs);
    if (uiRoot) dialog->SetDimmedAnchor(uiRoot.Get());
}

}  // namespace prelude::demo
