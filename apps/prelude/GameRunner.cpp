#include "apps/prelude/GameRunner.h"

#include <sys/stat.h>

#include <csignal>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <iostream>

#include "apps/prelude/FrameRenderer.h"
#include "apps/prelude/PackageInfo.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SystemInfo.h"
#include "engine/crash/CrashReporter.h"
#include "engine/image/Png.h"
#include "engine/net/NetworkThread.h"
#include "engine/net/OpenUrl.h"
#include "engine/net/Reachability.h"
#include "engine/window/Window.h"
#include "framework/Registration.h"
#include "framework/net/TNetworkData.h"
#include "framework/services/CrashReportManager.h"
#include "framework/services/CrashReportUpload.h"
#include "framework/services/Telvo.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/ui/TUILoadingEffect.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "toolkit/UISystem.h"

namespace prelude {
namespace {

// The product name comes from the package, so it may hold anything: it becomes one folder name,
// never a path ("../x" or "/etc" stay inside the base folder), and never a hidden one.
std::string DataFolderName(const std::string& productName) {
    std::string name;
    for (char ch : productName) {
        auto c = static_cast<unsigned char>(ch);
        bool keep = c >= 0x80 || std::isalnum(c) || c == ' ' || c == '-' || c == '_' || c == '.';
        char out = keep ? ch : '_';
        if (out == '.' && (name.empty() || name.back() == '.')) continue;
        name += out;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    return name.empty() ? "Prelude" : name;
}

// Without a home there is no folder that is the player's own; a shared one (the temporary
// folder) could be prepared by another user, so the player has to name one.
std::optional<std::filesystem::path> DefaultDataFolder(const std::string& productName) {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/') base = std::filesystem::path(home) / ".local/share";
    else return std::nullopt;
    return base / "prelude" / DataFolderName(productName);
}

// The event stream and the frame times are asked for on the command line, so a place they cannot
// go is a usage error.
Result<void> CanWrite(const std::filesystem::path& file) {
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return Error{file.string(), "", "cannot make its folder " + file.parent_path().string() + ": " + ec.message()};
    if (!std::ofstream(file, std::ios::app)) return Error{file.string(), "", "cannot write to it"};
    return {};
}

// The crash client for the whole run. At a normal end it goes, and its unused report file with it.
struct CrashCapture {
    explicit CrashCapture(const std::filesystem::path& folder) {
        if (CrashReporter::Init("", folder)) CrashReporter::EnableExceptionHandler();
    }
    ~CrashCapture() { CrashReporter::Shutdown(); }
    CrashCapture(const CrashCapture&) = delete;
    CrashCapture& operator=(const CrashCapture&) = delete;
};

// How much of the screen the loading effect's fade covers while one scene gives way to another.
float SceneChangeCover() {
    TUIFade* fade = TUILoadingEffect::CheckInstance() ? TUILoadingEffect::current()->uiFade.Get() : nullptr;
    UITexture* cover = fade ? fade->fadeTexture.Get() : nullptr;
    return cover && cover->sceneObject()->activeInHierarchy() ? cover->alpha() : 0.0f;
}

double RealMilliseconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The world the options and the package describe: its clock, folders, platform and application.
std::unique_ptr<World> MakeWorld(const ClientOptions& options, const PackageInfo& info, const std::filesystem::path& data) {
    WorldOptions worldOptions;
    if (options.fast) worldOptions.clock = std::make_unique<FastClock>();
    else worldOptions.clock = std::make_unique<RealClock>();
    worldOptions.packagePath = options.package;
    worldOptions.persistentDataPath = data;
    worldOptions.platform = options.platform;
    auto world = std::make_unique<World>(std::move(worldOptions));
    auto& app = world->application();
    app.productName = info.productName;
    app.version = info.version;
    const char* lang = std::getenv("LANG");
    app.graphicsDeviceName = GraphicsDeviceNameOfThisMachine();
    app.systemLanguage = SystemLanguageFromLocale(!options.language.empty() ? options.language : lang ? lang : "en");
    if (!options.events.empty()) world->events().Open(options.events);
    world->events().KeepInMemory(false);
    world->screen().width = options.screenWidth;
    world->screen().height = options.screenHeight;
    return world;
}

// The window (when there is a display and the options want one) and what draws frames, the
// sound output and the UI. An exit code when the run cannot go on as asked.
std::optional<int> OpenWindowAndAudio(World& world, Window& window, FrameRenderer& renderer, const ClientOptions& options,
                                      UISystem*& uiSystem) {
    auto& app = world.application();
    std::error_code ec;
    bool wantWindow = options.display == ClientOptions::Display::Window ||
                      (options.display == ClientOptions::Display::Auto && Window::DisplayAvailable());
    if (auto opened = wantWindow ? OpenWindow(options, app.productName, window, renderer) : Result<void>(); !opened) {
        if (options.display == ClientOptions::Display::Window) {
            std::cerr << "prelude: cannot open a window (" << opened.error().Text() << "); run with --headless\n";
            return kExitUsage;
        }
        Log::Warning("No window could be opened (" + opened.error().Text() + "); running headless");
    }
    if (!window.isOpen()) renderer = HeadlessRenderer(options);
    if (!options.audioOut.empty() && options.audioOut.has_parent_path()) std::filesystem::create_directories(options.audioOut.parent_path(), ec);
    // On the fast clock sound follows game time, which only the mixer can do.
    bool soundCard = options.audio == ClientOptions::Audio::Device ||
                     (options.audio == ClientOptions::Audio::Auto && window.isOpen() && !options.fast);
    AudioSystem& audio = AudioSystem::Install(world, {.output = soundCard ? AudioOutput::Device : AudioOutput::Mixer, .record = options.audioOut});
    if (!options.audioOut.empty() && !audio.recording()) {
        std::cerr << "prelude: --audio-out " << options.audioOut.string() << ": cannot write to it\n";
        return kExitUsage;
    }
    UISystem& ui = *(uiSystem = &UISystem::Install(world, {.window = window.isOpen() ? &window : nullptr, .gles = renderer.gles.get()}));
    if (!options.screenshots.empty()) {
        ui.RecordScreenshots(options.screenshots);
        if (!options.softwareScreenshots.empty()) ui.RecordSoftwareScreenshots(options.softwareScreenshots);
        ui.SetCoverOpacity(SceneChangeCover);
        // Moments a person reviewing a run wants to see, besides scene loads and the end.
        world.events().Listen([&ui](const Json& event) {
            static const std::set<std::string> worthAPicture = {"splash", "dialog", "status", "game"};
            auto kind = event.value("event", std::string());
            if (!worthAPicture.contains(kind)) return;
            std::string detail = event.contains("page") ? event["page"].get<std::string>() : event.value("id", std::string());
            ui.CaptureNextFrame(detail.empty() ? kind : kind + "-" + detail);
        });
    }
    return std::nullopt;
}

// Preferences, network, reports, components, automation and the SDK, then the boot scene.
std::optional<int> StartServices(World& world, Window& window, const ClientOptions& options, const PackageInfo& info) {
    auto& app = world.application();
    if (auto opened = world.OpenPreferences(); !opened) {
        std::cerr << "prelude: " << opened.error().Text() << "\n";
        return kExitDataFolder;
    }

    if (options.offline) Reachability::SetMode(Reachability::Mode::Offline);
    if (options.online) Reachability::SetMode(Reachability::Mode::Online);
    if (!options.networkSetting.empty()) {
        auto setting = TNetworkSetting::FromFile(options.networkSetting);
        if (!setting) {
            std::cerr << "prelude: --network-setting " << setting.error().Text() << "\n";
            return kExitUsage;
        }
        TNetworkData::UseNetworkSetting(std::move(*setting));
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
    ObjectPressAutomation::Install(world, options.presses);
    // The launcher calls the SDK while it is created, so the stand-in must be in place first.
    try {
        if (options.sdk.empty()) InstallSdkStandIn(world);
        else InstallSdkStandIn(world, options.sdk);
    } catch (const SdkStandInConfigError& e) {
        std::cerr << "prelude: " << e.what() << "\n";
        return options.sdk.empty() ? kExitPackage : kExitUsage;
    }
    // After the stand-in, whose Android host reports the profile's chip on the Android profile.
    if (!options.gpu.empty()) app.graphicsDeviceName = options.gpu;
    Log::Info("Graphics device: " + app.graphicsDeviceName);
    Log::Info("Starting " + app.productName + " " + app.version + " from " + options.package.string());
    if (auto loaded = world.LoadScene(info.bootScene); !loaded) {
        std::cerr << "prelude: the boot scene '" << info.bootScene << "' cannot be loaded: " << loaded.error().Text() << "\n";
        world.events().Emit({{"event", "quit"}, {"code", int(kExitPackage)}});
        return kExitPackage;
    }

    // A later scene that cannot be loaded (a module that lacks one of its component types) leaves
    // nothing to play: a headless run ends as a bad package does; a window stays for the person.
    world.events().Listen([&world, &window](const Json& event) {
        if (event.value("event", std::string()) != "scene-failed") return;
        std::cerr << "prelude: " << event.value("error", std::string()) << "\n";
        if (!window.isOpen()) world.Quit(kExitPackage);
    });
    return std::nullopt;
}

// Steps the world until it quits, a signal stops it or the time limit passes; the exit code.
int RunLoop(World& world, const ClientOptions& options) {
    auto& app = world.application();
    const Clock& clock = world.clock();
    // Ctrl-C, or a TERM from whoever started the client, ends the run between two frames, so the
    // last screenshot and the quit event are still written.
    static volatile std::sig_atomic_t stopSignal = 0;
    for (int sig : {SIGINT, SIGTERM}) {
        auto previous = std::signal(sig, [](int received) { stopSignal = received; });
        // A client started in the background of a script keeps ignoring Ctrl-C, as it was told.
        if (previous == SIG_IGN) std::signal(sig, SIG_IGN);
    }

    std::ofstream frameTimes;
    if (!options.frameTimes.empty()) frameTimes.open(options.frameTimes, std::ios::trunc);
    int code = kExitQuit;
    while (!app.quitRequested) {
        if (stopSignal) {
            Log::Warning(std::string("Stopping: ") + (stopSignal == SIGINT ? "interrupted" : "terminated"));
            code = kExitStopped;
            break;
        }
        const auto stepStart = std::chrono::steady_clock::now();
        world.Step();
        if (frameTimes.is_open()) {
            // The frame began when the clock let it; what is after that is the frame's own work,
            // on the real clock. The fast clock does not wait, so there the whole step is work.
            const Time& t = world.time();
            const double work = options.fast ? RealMilliseconds(std::chrono::steady_clock::now() - stepStart)
                                             : (clock.Realtime() - t.realtimeSinceStartup) * 1000;
            frameTimes << t.frameCount << ' ' << t.time << ' ' << t.unscaledDeltaTime * 1000 << ' ' << work << '\n';
            // A run stopped from outside keeps every frame it had.
            frameTimes.flush();
        }
        // The fast clock would otherwise run a 30-second limit out in a few milliseconds: while a
        // transfer runs a frame waits up to 2 ms for it, so a loopback answer comes in time; a
        // file read, hashed or written on another thread, which the road waits for, is waited for
        // until it is done, so game time never runs ahead of that work however busy the disk.
        if (options.fast) {
            NetworkThread::WaitUntilIdle(0.002);
            while (!stopSignal && !BackgroundJobs::WaitUntilIdle(0.1)) {
            }
        }
        if (options.maxSeconds > 0 && world.time().time + 1e-9 >= options.maxSeconds) {
            Log::Warning("Stopping: " + std::to_string(options.maxSeconds) + " s of game time have passed");
            code = kExitTimeLimit;
            break;
        }
    }
    return code;
}

// The run's last words: unpressed objects, the end's screenshot and the quit event.
int Shutdown(World& world, UISystem& ui, const ClientOptions& options, int code) {
    auto& app = world.application();
    if (app.quitRequested) code = app.exitCode;
    ObjectPressAutomation::Find(world)->WarnUnpressed();
    if (!options.screenshots.empty()) ui.CaptureScreenshot("end");
    world.events().Emit({{"event", "quit"}, {"code", code}});
    return code;
}

}  // namespace

int RunGame(const ClientOptions& options) {
    if (options.quiet) Log::SetConsoleLevel(LogLevel::Warning);
    if (options.debugLog) Log::SetLevel(LogLevel::Debug);
    // The data folder holds the player's session, logs and crash reports, and the package may
    // hold secrets: nothing this process creates is for other users, whatever umask it was given.
    ::umask(077);
    auto info = ReadPackageInfo(options.package);
    if (!info) {
        std::cerr << "prelude: " << info.error().Text() << "\n";
        return kExitPackage;
    }
    if (info->decodedImageBudget) SetDecodedImageBudget(*info->decodedImageBudget);
    auto data = options.data.empty() ? DefaultDataFolder(info->productName) : options.data;
    if (!data) {
        std::cerr << "prelude: HOME is not set (or not an absolute path), so there is no data folder of your own; give one with --data DIR\n";
        return kExitUsage;
    }
    std::error_code ec;
    std::filesystem::create_directories(*data / "logs", ec);
    if (ec) {
        std::cerr << "prelude: cannot create the data folder " << *data << ": " << ec.message() << "\n";
        return kExitDataFolder;
    }
    Log::SetFile(*data / "logs" / "prelude.log");
    // Before the world reads the build settings, the boot scene or any template, so that a crash
    // in any of them leaves a report; the game's crash service adds its id later.
    CrashCapture crashCapture(*data / CrashReportManager::kReportFolder);
    for (auto [option, file] : {std::pair{"--events", &options.events}, {"--frame-times", &options.frameTimes}}) {
        if (file->empty()) continue;
        if (auto writable = CanWrite(*file); !writable) {
            std::cerr << "prelude: " << option << " " << writable.error().Text() << "\n";
            return kExitUsage;
        }
    }

    auto world = MakeWorld(options, *info, *data);
    Window window;
    FrameRenderer renderer;
    UISystem* ui = nullptr;
    if (auto failed = OpenWindowAndAudio(*world, window, renderer, options, ui)) return *failed;
    if (auto failed = StartServices(*world, window, options, *info)) return *failed;
    int code = RunLoop(*world, options);
    return Shutdown(*world, *ui, options, code);
}

}  // namespace prelude
