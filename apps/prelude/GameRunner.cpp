#include "apps/prelude/GameRunner.h"

#include <cstdlib>
#include <set>
#include <iostream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Resources.h"
#include "engine/net/NetworkThread.h"
#include "engine/net/OpenUrl.h"
#include "engine/net/Reachability.h"
#include "engine/window/Window.h"
#include "framework/Registration.h"
#include "framework/net/TNetworkData.h"
#include "framework/services/CrashReportUpload.h"
#include "framework/services/Telvo.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "toolkit/UISystem.h"

namespace prelude {
namespace {

struct PackageInfo {
    std::string productName;
    std::string version;
    std::string bootScene;
};

// package.json names the product, its version and the scene the engine loads first.
std::optional<PackageInfo> ReadPackageInfo(const std::filesystem::path& package, std::string& error) {
    auto file = package / "package.json";
    auto text = ReadTextFile(file);
    if (!text) {
        error = "cannot read " + file.string() + " (is --package a game package?)";
        return std::nullopt;
    }
    try {
        auto json = Json::parse(*text);
        PackageInfo info{json.value("productName", "Prelude"), json.value("version", "0.0.0"), json.value("bootScene", "")};
        if (info.bootScene.empty()) {
            error = file.string() + ": \"bootScene\" is missing";
            return std::nullopt;
        }
        return info;
    } catch (const Json::exception& e) {
        error = file.string() + ": " + e.what();
        return std::nullopt;
    }
}

std::filesystem::path DefaultDataFolder(const std::string& productName) {
    const char* home = std::getenv("HOME");
    std::filesystem::path base = home ? std::filesystem::path(home) / ".local/share" : std::filesystem::temp_directory_path();
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    return base / "prelude" / productName;
}

}  // namespace

int RunGame(const ClientOptions& options) {
    if (options.quiet) Log::SetConsoleLevel(LogLevel::Warning);
    std::string error;
    auto info = ReadPackageInfo(options.package, error);
    if (!info) {
        std::cerr << "prelude: " << error << "\n";
        return kExitPackage;
    }
    auto data = options.data.empty() ? DefaultDataFolder(info->productName) : options.data;
    std::error_code ec;
    std::filesystem::create_directories(data / "logs", ec);
    if (ec) {
        std::cerr << "prelude: cannot create the data folder " << data << ": " << ec.message() << "\n";
        return kExitDataFolder;
    }
    Log::SetFile(data / "logs" / "prelude.log");

    WorldOptions worldOptions;
    if (options.fast) worldOptions.clock = std::make_unique<FastClock>();
    else worldOptions.clock = std::make_unique<RealClock>();
    worldOptions.packagePath = options.package;
    worldOptions.persistentDataPath = data;
    worldOptions.platform = options.platform;
    World world(std::move(worldOptions));
    auto& app = world.application();
    app.productName = info->productName;
    app.version = info->version;
    const char* lang = std::getenv("LANG");
    app.systemLanguage = SystemLanguageFromLocale(!options.language.empty() ? options.language : lang ? lang : "en");
    if (!options.events.empty()) world.events().Open(options.events);
    world.screen().width = options.screenWidth;
    world.screen().height = options.screenHeight;

    Window window;
    bool wantWindow = options.display == ClientOptions::Display::Window ||
                      (options.display == ClientOptions::Display::Auto && Window::DisplayAvailable());
    if (wantWindow && !window.Open(options.screenWidth, options.screenHeight, app.productName)) {
        if (options.display == ClientOptions::Display::Window) {
            std::cerr << "prelude: cannot open a window (is there a display?); run with --headless\n";
            return kExitUsage;
        }
        Log::Warning("No window could be opened; running headless");
    }
    UISystem& ui = UISystem::Install(world, {.window = window.isOpen() ? &window : nullptr});
    if (!options.screenshots.empty()) {
        ui.RecordScreenshots(options.screenshots);
        // Moments a person reviewing a run wants to see, besides scene loads and the end.
        world.events().Listen([&ui](const Json& event) {
            static const std::set<std::string> worthAPicture = {"splash", "dialog", "status"};
            auto kind = event.value("event", std::string());
            if (!worthAPicture.contains(kind)) return;
            std::string detail = event.contains("page") ? event["page"].get<std::string>() : event.value("id", std::string());
            ui.CaptureAtEndOfFrame(detail.empty() ? kind : kind + "-" + detail);
        });
    }

    try {
        world.preferences();
    } catch (const PreferencesError& e) {
        std::cerr << "prelude: " << e.what() << "\n";
        return kExitDataFolder;
    }

    if (options.offline) Reachability::SetMode(Reachability::Mode::Offline);
    if (!options.networkSetting.empty()) {
        auto setting = TNetworkSetting::FromFile(options.networkSetting);
        if (!setting) {
            std::cerr << "prelude: --network-setting " << options.networkSetting.string() << " cannot be used (see the error above)\n";
            return kExitUsage;
        }
        TNetworkData::UseNetworkSetting(std::move(setting));
    }
    if (!options.reportHost.empty()) {
        Telvo::SetHostOverride(options.reportHost);
        CrashReportUpload::SetHostOverride(options.reportHost);
    }
    // Only a person at a window is sent to a browser or store.
    OpenUrl::SetDesktopOpener(window.isOpen());

    RegisterFrameworkComponents();
    // Installed before the boot scene, so it hears of the first dialog and loading status too.
    DialogAutomation::Install(world, options.answers);
    // The launcher calls the SDK while it is created, so the stand-in must be in place first.
    try {
        if (options.sdk.empty()) InstallSdkStandIn(world);
        else InstallSdkStandIn(world, options.sdk);
    } catch (const SdkStandInConfigError& e) {
        std::cerr << "prelude: " << e.what() << "\n";
        return options.sdk.empty() ? kExitPackage : kExitUsage;
    }
    Log::Info("Starting " + app.productName + " " + app.version + " from " + options.package.string());
    if (!world.LoadScene(info->bootScene)) {
        std::cerr << "prelude: the boot scene '" << info->bootScene << "' cannot be loaded (see the error above)\n";
        world.events().Emit({{"event", "quit"}, {"code", int(kExitPackage)}});
        return kExitPackage;
    }

    int code = kExitQuit;
    while (!app.quitRequested) {
        world.Step();
        // The fast clock would otherwise run a 30-second limit out in a few milliseconds: while a
        // transfer runs, a frame waits up to 2 ms for it, so a loopback answer arrives in time.
        if (options.fast) NetworkThread::WaitUntilIdle(0.002);
        if (options.maxSeconds > 0 && world.time().time + 1e-9 >= options.maxSeconds) {
            Log::Warning("Stopping: " + std::to_string(options.maxSeconds) + " s of game time have passed");
            code = kExitTimeLimit;
            break;
        }
    }
    if (app.quitRequested) code = app.exitCode;
    if (!options.screenshots.empty()) ui.CaptureScreenshot("end");
    world.events().Emit({{"event", "quit"}, {"code", code}});
    return code;
}

}  // namespace prelude
