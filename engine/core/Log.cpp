/*
 * Keeps one log state for the whole process, with a mutex that every access to it takes. A line
 * goes to the console, the file and the capture under that lock, and to the listener after it is
 * released. The queries read the capture alone, so they see neither cleared lines nor those
 * dropped at its limit.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <fstream>

namespace prelude {
namespace {

struct LogState {
    std::mutex mutex;
    bool console = true;
    LogLevel consoleLevel = LogLevel::Info;
    std::ofstream file;
    std::vector<LogLine> capture;
    Log::Listener listener = nullptr;
    void* listenerUser = nullptr;
};

LogState& State() {
    // Built on first use, which C++ makes thread-safe, so logging works even from other static
    // initializers.
    static LogState state;
    return state;
}

constexpr std::size_t kCaptureLimit = 100000;

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    // Copied under the lock and called outside it: the mutex is not recursive, so a listener that
    // logs would otherwise deadlock.
    Listener listener;
    void* user;
    {
        std::lock_guard lock(s.mutex);
        // The level filters the console only; file, capture and listener get every line.
        if (s.console && level >= s.consoleLevel) {
            // The explicit length is needed because a string_view need not end in a null
            // character.
            std::fprintf(stderr, "[%s] %.*s\n", LogLevelName(level), int(text.size()), text.data());
        }
        if (s.file.is_open()) {
            s.file << '[' << LogLevelName(level) << "] " << text << '\n';
            s.file.flush();
        }
        // At 100000 lines the oldest 50000 go in one step, so the costly shift of the rest happens
        // once per 50000 lines, not on each one.
        if (s.capture.size() >= kCaptureLimit) s.capture.erase(s.capture.begin(), s.capture.begin() + kCaptureLimit / 2);
        s.capture.push_back({level, std::string(text)});
        listener = s.listener;
        user = s.listenerUser;
    }
    if (listener) listener(level, text, user);
}

void Log::SetConsole(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().console = enabled;
}

void Log::SetConsoleLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().consoleLevel = level;
}

void Log::SetFile(const std::filesystem::path& path) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Opening a stream that is already open fails, so the previous file is closed first.
    if (s.file.is_open()) s.file.close();
    if (!path.empty()) s.file.open(path, std::ios::app);
}

std::vector<LogLine> Log::Captured() {
    std::lock_guard lock(State().mutex);
    return State().capture;
}

// Matches the whole text and the exact level, not a substring or a minimum level; Count ignores
// the level.
bool Log::Contains(std::string_view text, LogLevel level) {
    std::lock_guard lock(State().mutex);
    for (auto& line : State().capture)
        if (line.level == level && line.text == text) return true;
    return false;
}

std::size_t Log::Count(std::string_view text) {
    std::lock_guard lock(State().mutex);
    std::size_t n = 0;
    for (auto& line : State().capture)
        if (line.text == text) ++n;
    return n;
}

void Log::ClearCapture() {
    std::lock_guard lock(State().mutex);
    State().capture.clear();
}

void Log::SetListener(Listener listener, void* user) {
    std::lock_guard lock(State().mutex);
    State().listener = listener;
    State().listenerUser = user;
}

}  // namespace prelude
