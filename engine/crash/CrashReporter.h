#pragma once
#include <filesystem>
#include <string_view>

#include "engine/core/Log.h"

namespace prelude {

// The crash-reporting client: once started it turns an unhandled C++ exception or a fatal signal
// (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS) into one report file in its report folder, with the
// stack, the report information and the recent log lines at or above the attached level. The
// report format is described in engine/crash/README.md; CrashReport.h reads it back.
//
// Everything the signal path needs is prepared by Init (the report file is opened, the folder is
// held open, the information is copied into fixed buffers, the unwinder is loaded), so that until
// the report is complete on disk the handler allocates nothing and takes no lock: it writes with
// write(2), finds modules through /proc/self/maps and walks the stack with the platform's
// unwinder. Symbol names, which need the dynamic loader, are looked up only after that.
//
// All operations are for the main thread; the handlers fire on whichever thread crashes.
class CrashReporter {
public:
    // In debug mode the client logs what it does and copies every report to stderr as well.
    static void SetDebugMode(bool enabled);
    static bool debugMode();

    // Records the application id and prepares `reportFolder` (created when missing) and the file
    // the next report goes to, created new (never through a link). Starts keeping recent log
    // lines. Answers false, with an error log, when the folder cannot be used (or is a link); the
    // client then stays off. Called again for the same folder it only records the new id, so a
    // program can start the client before it knows the id; another folder starts over there.
    static bool Init(std::string_view appId, const std::filesystem::path& reportFolder);
    static bool initialized();

    // Installs the fatal-signal handlers and the terminate handler. Earlier handlers are kept and
    // run after ours, so a debugger, a sanitizer or the platform's own reporter still sees the
    // crash. Needs Init first.
    static void EnableExceptionHandler();
    static bool exceptionHandlerEnabled();

    // Log lines at this level and above are attached to reports (Info keeps everything).
    static void SetAttachedLogLevel(LogLevel level);
    static LogLevel attachedLogLevel();

    // Copied into every later report. Longer texts are cut at kInfoCapacity - 1 bytes.
    static void SetDefaultInfo(std::string_view channel, std::string_view version, std::string_view user);
    static constexpr std::size_t kInfoCapacity = 256;

    // A module loaded from memory maps as "/memfd:<name> (deleted)", which names no file a
    // symbolizer could find; reports name it `name` instead (its bundle asset). Kept for the rest
    // of the process, since a loaded module stays; false when the table of eight is full.
    static bool NameMemoryModule(std::string_view mappedPath, std::string_view name);

    // The folder reports are written to; empty before Init.
    static std::filesystem::path reportFolder();

    // Removes the handlers (restoring the earlier ones), stops keeping log lines, forgets the
    // information and deletes the unused report file.
    static void Shutdown();
};

}  // namespace prelude
