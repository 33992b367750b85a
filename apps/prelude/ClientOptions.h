#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/ui/ObjectPressAutomation.h"

namespace prelude {

// What the player's build decides for itself, plus the switches QA and tests use.
struct ClientOptions {
    std::filesystem::path package = "package";
    std::filesystem::path data;  // default: ~/.local/share/prelude/<product name made one folder name>
    bool fast = false;
    double maxSeconds = 0;  // 0: not given, no limit (the command line takes only finite values above 0)
    std::filesystem::path events;
    std::filesystem::path frameTimes;  // a line per frame: its number, game time, period and work
    std::filesystem::path sdk;  // the SDK stand-in's script; default: the package's sdk.json
    Platform platform = Platform::Desktop;
    std::string language;  // a locale name; default: the LANG of the environment
    std::filesystem::path networkSetting;  // replaces the package's network setting for this run
    bool offline = false;
    bool online = false;
    std::string gpu;  // the graphics chip name to report instead of the machine's or the profile's
    std::string reportHost;  // replaces the analytics and crash-report hosts of the build settings
    bool quiet = false;
    bool debugLog = false;  // debug lines too, below info
    std::filesystem::path screenshots;  // a PNG per scene load (and more) goes here
    std::filesystem::path softwareScreenshots;  // the software renderer's twin of each (with --renderer gles)
    enum class Display { Auto, Window, Headless } display = Display::Auto;
    // What draws the frames: the software renderer, or OpenGL ES 3 (falling back to software
    // where it cannot be had).
    enum class Renderer { Software, Gles } renderer = Renderer::Software;
    // Sound: the sound card (the default in a window on the real clock) or the silent mixer.
    enum class Audio { Auto, Device, None } audio = Audio::Auto;
    std::filesystem::path audioOut;  // everything mixed goes into this WAV file (implies the mixer)
    int screenWidth = 1280;
    int screenHeight = 720;
    // QA automation: which button to press on which common dialog ("ID=1", "*=2").
    std::vector<DialogAnswer> answers;
    // QA automation: scene objects to tap, each once it shows ("UI Root/LoginPanel/LoginButton@2").
    std::vector<ObjectPress> presses;
};

// Exit codes, also listed in --help and the README.
enum ExitCode : int {
    kExitQuit = 0,          // the game quit itself
    kExitUsage = 2,         // the command line was wrong
    kExitPackage = 3,       // the package or its boot scene cannot be used
    kExitTimeLimit = 4,     // --max-seconds of game time passed
    kExitDataFolder = 5,    // the data folder or the preferences database cannot be used
    kExitStopped = 130,     // stopped by SIGINT or SIGTERM
    kExitInternal = 70,     // an unexpected internal error
};

// Parses the command line; on --help or an error prints to stdout/stderr and returns the exit code.
std::optional<int> ParseClientOptions(int argc, char** argv, ClientOptions& options);

}  // namespace prelude
