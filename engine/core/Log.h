#pragma once
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace prelude {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// The engine log: console, an optional file in the data folder, and an in-memory capture
// that tests and tools read back. Safe to call from any thread.
class Log {
public:
    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    static void SetConsole(bool enabled);
    static void SetConsoleLevel(LogLevel level);
    // Appends to this file from now on; an empty path closes it.
    static void SetFile(const std::filesystem::path& path);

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
