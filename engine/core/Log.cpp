/*
 * Sends each line through one shared spdlog logger to a changeable set of sinks: console, file,
 * test capture and listener. Writers go straight to the logger, while calls that swap a sink hold
 * the state's mutex and edit the fan-out. Capture queries copy the sink's pointer under that
 * mutex, then read the lines under the sink's own lock. A line must pass the logger's level first
 * and then that of the sink it goes to.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

#include <spdlog/logger.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include "engine/core/LogSinks.h"

namespace prelude {
namespace {

using logsinks::ToSpdlog;

// One logger whose only sink fans out to the others; the fan-out takes sinks in and out under its
// own lock, so lines may be written from any thread while a sink is being changed.
struct LogState {
    std::mutex mutex;  // guards the members below, not the writing of lines
    std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
    // Must stay declared after `sinks`: members initialise in declaration order, and the logger
    // takes that pointer.
    std::shared_ptr<spdlog::logger> logger = std::make_shared<spdlog::logger>("prelude", sinks);
    spdlog::sink_ptr console = logsinks::MakeConsoleSink();
    spdlog::sink_ptr file;
    std::shared_ptr<logsinks::CaptureSink> capture;
    spdlog::sink_ptr listener;

    LogState() {
        logger->set_level(spdlog::level::info);
        // Every line reaches the disk as it is written: the last lines before a crash matter most.
        logger->flush_on(spdlog::level::trace);
        sinks->add_sink(console);
    }

    // The caller holds `mutex`. The old sink leaves the fan-out before its slot is overwritten,
    // because the slot holds the pointer needed to remove it. A null `next` just empties the slot.
    void Replace(spdlog::sink_ptr& slot, spdlog::sink_ptr next) {
        if (slot) sinks->remove_sink(slot);
        slot = std::move(next);
        if (slot) sinks->add_sink(slot);
    }
};

// Never destroyed: static destructors of other units may still log.
LogState& State() {
    static LogState* state = new LogState;
    return *state;
}

// Hands back an owning copy, so a capture being read outlives a StopCapture on another thread.
std::shared_ptr<logsinks::CaptureSink> CaptureOf() {
    std::lock_guard lock(State().mutex);
    return State().capture;
}

}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Debug(std::string_view text) { Write(LogLevel::Debug, text); }
void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    // The text goes in as a finished message, not as a format string, so braces in it are kept as
    // they are.
    State().logger->log(ToSpdlog(level), spdlog::string_view_t(text.data(), text.size()));
}

void Log::SetLevel(LogLevel level) { State().logger->set_level(ToSpdlog(level)); }

LogLevel Log::level() { return logsinks::FromSpdlog(State().logger->level()); }

void Log::SetConsole(bool enabled) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Removing first keeps a repeated SetConsole(true) from adding the console twice and printing
    // each line twice.
    s.sinks->remove_sink(s.console);
    if (enabled) s.sinks->add_sink(s.console);
}

// A second filter behind the logger's: with the logger at Info, Debug here still shows no Debug
// lines.
void Log::SetConsoleLevel(LogLevel level) { State().console->set_level(ToSpdlog(level)); }

bool Log::SetFile(const std::filesystem::path& path, LogFileLimits limits) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The old file closes before anything else, so an empty path or a failed open leaves the log
    // with no file sink.
    s.Replace(s.file, nullptr);
    if (path.empty()) return true;
    try {
        auto file = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path.string(), limits.maxBytes, limits.oldFiles);
        file->set_formatter(logsinks::LineFormat());
        s.Replace(s.file, std::move(file));
        return true;
    } catch (const spdlog::spdlog_ex& e) {
        std::fprintf(stderr, "[warning] cannot write the log file %s: %s\n", path.c_str(), e.what());
        return false;
    }
}

void Log::StartCapture() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // A capture already running is emptied and kept; a second sink would go on receiving lines
    // with no slot to remove it by.
    if (s.capture) {
        s.capture->Clear();
        return;
    }
    s.capture = std::make_shared<logsinks::CaptureSink>();
    s.sinks->add_sink(s.capture);
}

void Log::StopCapture() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.capture) s.sinks->remove_sink(s.capture);
    s.capture = nullptr;
}

std::vector<LogLine> Log::Captured() {
    auto capture = CaptureOf();
    return capture ? capture->Lines() : std::vector<LogLine>{};
}

// Compares whole lines, not parts of them: "disk full" does not match "disk full: /tmp". The level
// must match too, so a warning is missed unless Warning is passed.
bool Log::Contains(std::string_view text, LogLevel level) {
    auto capture = CaptureOf();
    bool found = false;
    if (capture) capture->ForEach([&](const LogLine& line) { found = found || (line.level == level && line.text == text); });
    return found;
}

// Unlike Contains, counts equal lines of every level.
std::size_t Log::Count(std::string_view text) {
    auto capture = CaptureOf();
    std::size_t n = 0;
    if (capture) capture->ForEach([&](const LogLine& line) { n += line.text == text; });
    return n;
}

void Log::ClearCapture() {
    if (auto capture = CaptureOf()) capture->Clear();
}

// Removal waits for the fan-out's lock, which is held while a line is delivered, so once this
// returns the old listener is no longer running. A listener must not log, as it runs under that
// same lock.
void Log::SetListener(Listener listener, void* user) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.Replace(s.listener, listener ? std::make_shared<logsinks::ListenerSink>(listener, user) : nullptr);
}

}  // namespace prelude
