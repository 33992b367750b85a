#include "apps/prelude/GameRunner.h"

#include <cstdlib>
#include <iostream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/Resources.h"
#include "framework/Registration.h"
#include "framework/sdk/standin/SdkStandIn.h"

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

    try {
        world.preferences();
    } catch (const PreferencesError& e) {
        std::cerr << "prelude: " << e.what() << "\n";
        return kExitDataFolder;
    }

    RegisterFrameworkComponents();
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
        if (options.maxSeconds > 0 && world.time().time + 1e-9 >= options.maxSeconds) {
            Log::Warning("Stopping: " + std::to_string(options.maxSeconds) + " s of game time have passed");
            code = kExitTimeLimit;
            break;
        }
    }
    if (app.quitRequested) code = app.exitCode;
    world.events().Emit({{"event", "quit"}, {"code", code}});
    return code;
}

}  // namespace prelude
