// The demo game's entry: the host calls it once the module is loaded.
#include <fmt/format.h>

#include "engine/core/Document.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"
#include "engine/module/ModuleAbi.h"
#include "modules/demo/BundleTexture.h"
#include "modules/demo/DemoData.h"
#include "modules/demo/DemoVersion.h"
#include "modules/demo/LanguageSwitch.h"
#include "modules/demo/LoginScreen.h"
#include "modules/demo/LoginStage.h"
#include "toolkit/events/EventDelegate.h"

// Makes the module's types and button handlers known to the engine by name, then logs the version.
// No step here reports failure, so the host always gets true.
PRELUDE_MODULE(host) {
    using namespace prelude;
    using namespace prelude::demo;
    // The string is the registered name, separate from the C++ class name: renaming the class
    // alone does not change it.
    RegisterComponent<LoginScreen>("LoginScreen");
    RegisterComponent<LanguageSwitch>("LanguageSwitch");
    RegisterComponent<BundleTexture>("BundleTexture");
    RegisterComponent<DemoDataPanel>("DemoDataPanel");
    RegisterComponent<LoginStage>("LoginStage");
    LoginStage::InstallOnSceneLoads(*host->world);
    // Handlers are registered by class and method name, so a new button handler needs its own line
    // here.
    EventDelegate::RegisterMethod<LoginScreen>("Login", &LoginScreen::Login);
    EventDelegate::RegisterMethod<LoginScreen>("Logout", &LoginScreen::Logout);
    EventDelegate::RegisterMethod<LanguageSwitch>("Next", &LanguageSwitch::Next);
    EventDelegate::RegisterMethod<DemoDataPanel>("OpenNotice", &DemoDataPanel::OpenNotice);
    Log::Info(fmt::format("{}: demo game module version {}", host->moduleName, kDemoModuleVersion));
    return true;
}
