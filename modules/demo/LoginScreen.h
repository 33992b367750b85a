#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"
#include "framework/localization/TUILabelLocalization.h"
#include "framework/sdk/ZefSDKRecords.h"

namespace prelude {
class Template;
}

namespace prelude::demo {

// The login scene's controller: the login button asks the publisher SDK to log in and shows its
// answer in a common dialog; once logged in, the welcome panel greets the player, and its logout
// button logs out and loads the login scene afresh.
class LoginScreen : public Component {
public:
    Ref<SceneObject> uiRoot;
    Ref<SceneObject> loginPanel;
    Ref<SceneObject> welcomePanel;
    Ref<TUILabelLocalization> welcomeLabel;
    Ref<TUILabelLocalization> versionLabel;
    std::shared_ptr<Template> commonDialogTemplate;

    static void DescribeFields(auto& f) {
        f("uiRoot", &LoginScreen::uiRoot)("loginPanel", &LoginScreen::loginPanel)("welcomePanel", &LoginScreen::welcomePanel)(
            "welcomeLabel", &LoginScreen::welcomeLabel)("versionLabel", &LoginScreen::versionLabel)(
            "commonDialogTemplate", &LoginScreen::commonDialogTemplate);
    }

    // Button handlers.
    void Login();
    void Logout();

protected:
    void Awake() override;
    void Start() override;

private:
    // Clears the cover the launcher faded in before the scene change, then tells that the
    // screen shows.
    FrameTask Reveal();
    void OnLoginSuc(const ZefSDKLoginResult& result);
    void OnResult(std::int32_t code, const std::string& msg);
    void ShowPanel(bool loggedIn);
    void ShowDialog(const std::string& contentsID, const std::vector<std::string>& contentsArgs);
};

}  // namespace prelude::demo
