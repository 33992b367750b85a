#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>

#include "engine/core/Log.h"

// The engine log's back end (Log.cpp): where lines go and how they are laid out.
namespace prelude::logsinks {

LogLevel FromSpdlog(spdlog::level::level_enum level);
spdlog::level::level_enum ToSpdlog(LogLevel level);

// Time to the millisecond, level, the thread when it is not the main one, text.
std::unique_ptr<spdlog::formatter> LineFormat();

// The terminal on desktop builds; on Android builds the system log (logcat) takes its place.
spdlog::sink_ptr MakeConsoleSink();

// Keeps the plain text of each line, for tests to read back.
class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::vector<LogLine> Lines();
    void Clear();
    // Runs `visit` on each kept line under the sink's lock, without copying them.
    template <class Visit>
    void ForEach(Visit&& visit) {
        std::lock_guard lock(mutex_);
        for (const LogLine& line : lines_) visit(line);
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    std::vector<LogLine> lines_;
};

// Hands each line's plain text to a function pointer (the crash reporter's ring of recent lines).
class ListenerSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    ListenerSink(Log::Listener listener, void* user) : listener_(listener), user_(user) {}

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override;
    void flush_() override {}

private:
    Log::Listener listener_;
    void* user_;
};

}  // namespace prelude::logsinks
