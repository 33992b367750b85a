/*
 * Turns the command line into a filled ClientOptions, or into an exit code when the run should end
 * at once. Most options are bound straight to fields of the caller's struct, so the values already
 * in it are the defaults; those that need translating (platform, renderer, display, audio, screen
 * size, dialog answers, object presses) land in local variables first. CLI11 checks what it can
 * while parsing, and the locals are converted only after that has succeeded. Help and version text
 * goes to standard output, errors to standard error. After an error the struct may already be
 * partly filled.
 */
#include "apps/prelude/ClientOptions.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "engine/core/UsageError.h"
#include "engine/core/Version.h"

namespace prelude {

namespace {
// NaN and infinity parse as numbers, and neither would ever stop the run.
CLI::Validator PositiveSeconds() {
    // CLI11 takes an empty string from a validator as accepted and any other text as the error
    // message. Zero has to be refused here because 0 in maxSeconds already means no limit:
    // "--max-seconds 0" would otherwise read as if the option had been left out.
    return CLI::Validator(
        [](std::string& text) {
            double seconds = 0;
            if (CLI::detail::lexical_cast(text, seconds) && std::isfinite(seconds) && seconds > 0) return std::string();
            return "wants a finite number of seconds above 0, not '" + text + "'";
        },
        "SECONDS>0");
}

// Printed below the options by --help. The numbers are written out by hand, so a change to
// ExitCode has to be made here as well.
const char* kExitCodes = R"(Exit codes:
  0   the game quit itself (a Quit button, closing the window)
  2   the command line was wrong (also: an --events or --frame-times file that cannot be written; no HOME and no --data)
  3   the package or its boot scene cannot be used (missing, not valid JSON, unknown component, ...)
  4   --max-seconds of game time passed before the game quit
  5   the data folder or the preferences database cannot be used (the error names the file)
  70  an unexpected internal error
  130 stopped by Ctrl-C (SIGINT) or SIGTERM
)";
}

// An empty result means the options are ready and the run can go on. Both 0 and kExitUsage mean
// stop, so the caller must test whether there is a value, not whether it is zero.
std::optional<int> ParseClientOptions(int argc, char** argv, ClientOptions& options) {
    CLI::App app{"prelude: runs a game package from its boot scene until the game quits."};
    app.footer(kExitCodes);
    app.set_version_flag("--version", VersionLine("prelude"), "print the version and the module ABI version, then exit");
    app.add_option("--package", options.package, "the game package folder (holds package.json)")->capture_default_str();
    app.add_option("--data", options.data, "the persistent data folder (preferences, installed bundles, logs, crash reports); "
                   "default: ~/.local/share/prelude/<product name>, none without HOME");
    app.add_flag("--fast", options.fast, "fast clock: every frame advances 1/60 s of game time without sleeping");
    app.add_option("--max-seconds", options.maxSeconds,
                   "stop after this many seconds of game time (exit code 4); a finite number above 0 (0 is refused: "
                   "leave the option out to run until the game quits)")
        ->check(PositiveSeconds());
    app.add_option("--events", options.events, "write one JSON line per event (scene loads, quit, ...) to this file");
    app.add_option("--frame-times", options.frameTimes,
                   "write a line per frame to this file: the frame number, its game time in seconds, and in milliseconds "
                   "the time since the previous frame and the time the frame's own work took (on the real clock, "
                   "without the wait for the next frame)");
    app.add_option("--sdk", options.sdk, "script for the stand-in of the publisher SDK (JSON; see framework/sdk/standin/README.md); "
                   "default: the package's sdk.json")
        ->check(CLI::ExistingFile);
    // Starts as the default, which capture_default_str then shows in the help. IsMember lets only
    // the two listed names through, so the later conversion needs no error case.
    std::string platform = "desktop";
    app.add_option("--platform", platform, "device profile: desktop or android")
        ->check(CLI::IsMember({"desktop", "android"}))
        ->capture_default_str();
    app.add_option("--gpu", options.gpu, "report this graphics chip name (\"Adreno (TM) 540\", \"Mali-G76\") instead of the machine's "
                   "or the device profile's, to try the quality levels");
    app.add_option("--network-setting", options.networkSetting,
                   "network setting to use instead of the package's Table/NetworkSetting (same JSON format; see README)")
        ->check(CLI::ExistingFile);
    app.add_option("--report-host", options.reportHost,
                   "send analytics events, analytics reports and crash reports to this address (http://host:port) "
                   "instead of the build settings' hosts");
    // Kept as a pointer so that --online can exclude it: giving both is a usage error, giving
    // neither leaves both fields as they were.
    auto* offline = app.add_flag("--offline", options.offline, "report the network as unreachable, whatever the machine says");
    app.add_flag("--online", options.online,
                 "report the network as reachable, whatever the machine says (a machine without a network talking to a "
                 "server on its loopback)")
        ->excludes(offline);
    app.add_option("--language", options.language, "device language as a locale name (zh_CN, ko_KR, en_US); default: $LANG");
    app.add_flag("--quiet", options.quiet, "only warnings and errors on the console");
    app.add_flag("--debug-log", options.debugLog, "also log the debug lines (off by default), on the console and in the log file");
    app.add_option("--screenshots", options.screenshots, "write a PNG of the screen into this folder whenever a scene loads, a splash page or a common "
                   "dialog shows or the loading status changes, and at the end");
    // needs() looks the other option up by name at once, so --screenshots has to be added before
    // this one.
    app.add_option("--screenshots-software", options.softwareScreenshots,
                   "with --screenshots: the software renderer's picture of each screenshot's frame goes into this folder "
                   "under the same name, to compare --renderer gles with it")
        ->needs("--screenshots");
    bool window = false, headless = false;
    auto* windowFlag = app.add_flag("--window", window, "show the game in a window (needs a display); the default when a display exists");
    app.add_flag("--headless", headless, "no window, even when a display exists; the default without one")->excludes(windowFlag);
    std::string renderer = "software";
    app.add_option("--renderer", renderer, "what draws the frames: software (the CPU; exact, and what screenshots are judged by) "
                   "or gles (OpenGL ES 3 through EGL headless, or the window's GLES context; where it cannot be had, "
                   "one log line says why and the software renderer draws)")
        ->check(CLI::IsMember({"software", "gles"}))
        ->capture_default_str();
    std::string screen = "1280x720";
    app.add_option("--screen", screen, "screen size in pixels, WIDTHxHEIGHT (a phone: 2400x1080)")->capture_default_str();
    // Stays empty when the option is not given, which is what later selects Auto; a default put
    // here would lose that difference.
    std::string audio;
    app.add_option("--audio", audio, "where sound goes: device (the sound card; the default in a window on the real clock) or none "
                   "(a silent mixer that follows game time; the default headless and with --fast). Without a usable "
                   "sound card the run goes on silent")
        ->check(CLI::IsMember({"device", "none"}));
    app.add_option("--audio-out", options.audioOut, "write everything mixed into this WAV file (44.1 kHz stereo), as the game "
                   "time goes; the sound card is then not used");
    // Each --answer takes exactly one value, so --answer "12=1" --answer "*=2" collects two rules,
    // in that order.
    std::vector<std::string> answers;
    app.add_option("--answer", answers,
                   "press a button of a common dialog in the frame after it shows: ID=1 or ID=2 for the dialog whose "
                   "contents string ID is ID, *=N for any other; repeatable. Without a matching rule a dialog waits")
        ->allow_extra_args(false);
    std::vector<std::string> presses;
    app.add_option("--press", presses,
                   "tap a scene object once it exists and is active, through its receivers as a finger would: "
                   "OBJECT-PATH (\"UI Root/LoginPanel/LoginButton\"), or OBJECT-PATH@SECONDS to wait for that game time too; "
                   "repeatable. A path that never shows is a warning at the end")
        ->allow_extra_args(false);
    try {
        // The order of the handlers matters: CLI11 derives the help and version exceptions from
        // ParseError, whose handler would otherwise catch them first and turn them into usage
        // errors.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << UsageErrorLine("prelude", e.what()) << "\n";
        return kExitUsage;
    }
    options.audio = audio == "device" ? ClientOptions::Audio::Device : audio == "none" ? ClientOptions::Audio::None : ClientOptions::Audio::Auto;
    options.platform = platform == "android" ? Platform::Android : Platform::Desktop;
    options.renderer = renderer == "gles" ? ClientOptions::Renderer::Gles : ClientOptions::Renderer::Software;
    // Both flags cannot be set here, since the parser excludes the pair; with neither, the choice
    // stays Auto.
    options.display = window ? ClientOptions::Display::Window : headless ? ClientOptions::Display::Headless : ClientOptions::Display::Auto;
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // Exactly three conversions must succeed: "2400x1080" fills w, x and h and leaves nothing for
    // extra. "2400x1080p" gives four and "2400x" only two, so both are refused. A capital X is
    // accepted, and 16 and 8192 themselves are within the range.
    if (std::sscanf(screen.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 || w > 8192 ||
        h > 8192) {
        std::cerr << "prelude: --screen wants WIDTHxHEIGHT between 16 and 8192, for example 2400x1080, not '" << screen << "'\n";
        return kExitUsage;
    }
    options.screenWidth = w;
    options.screenHeight = h;
    // The first rule that does not parse ends the run with a usage error that is given the
    // option's name. Good rules are appended, so they keep the order of the command line.
    for (const std::string& rule : answers) {
        auto answer = ParseDialogAnswer(rule);
        if (!answer) {
            std::cerr << "prelude: " << answer.error().Within("--answer").Text() << "\n";
            return kExitUsage;
        }
        options.answers.push_back(*answer);
    }
    for (const std::string& text : presses) {
        auto press = ParseObjectPress(text);
        if (!press) {
            std::cerr << "prelude: " << press.error().Within("--press").Text() << "\n";
            return kExitUsage;
        }
        options.presses.push_back(*press);
    }
    return std::nullopt;
}

}  // namespace prelude
