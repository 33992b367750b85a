#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace prelude {

// Debug lines are for developers: they are dropped unless the log level is lowered to them.
enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// How big the log file grows before it is set aside, and how many set-aside files are kept
// (prelude.1.log is the newest of them; the oldest beyond the count is deleted).
struct LogFileLimits {
    std::size_t maxBytes = 5 * 1024 * 1024;
    std::size_t oldFiles = 3;
};

// The engine log. Every line carries its local time to the millisecond, its level and, when it
// was written off the main thread, the thread's id:
//
//   2027-01-02 15:01:39.123 [info] text
//   2027-01-02 15:01:39.125 [warning] [thread 4312] text
//
// It goes to the terminal (on Android builds the system log, logcat, in its place), to a rotating
// file once one is set, to the in-memory capture once a test starts it, and to one listener.
// Safe to call from any thread.
class Log {
public:
    static void Debug(std::string_view text);
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Lines below this level are dropped everywhere (Info by default, so Debug lines are off).
    static void SetLevel(LogLevel level);
    static LogLevel level();

    static void SetConsole(bool enabled);
    static void SetConsoleLevel(LogLevel level);
    // Appends to this file from now on, rotating it at its limits; an empty path closes it. False,
    // with a warning on the terminal, when the file cannot be opened.
    static bool SetFile(const std::filesystem::path& path, LogFileLimits limits = {});

    // The capture keeps the plain text of every line from StartCapture on, until StopCapture.
    static void StartCapture();
    static void StopCapture();
    static std::vector<LogLine> Captured();
    static bool Contains(std::string_view text, LogLevel level = LogLevel::Info);
    static std::size_t Count(std::string_view text);
    static void ClearCapture();

    using Listener = void (*)(LogLevel, std::string_view, void* user);
    // One extra listener (the crash reporter keeps recent lines); nullptr removes it.
    static void SetListener(Listener listener, void* user);
};

const char* LogLevelName(LogLevel level);

}  // namespace prelude
