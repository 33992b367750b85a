/*
 * Supplies the sinks and line layout behind the log, and converts between its levels and spdlog's.
 * spdlog calls each `sink_it_` with that sink's mutex already held, so those methods touch their
 * members without locking, while Lines and Clear, called from outside, take the lock themselves.
 */
#include "engine/core/LogSinks.h"

#include <thread>

#include <spdlog/details/os.h>
#include <spdlog/pattern_formatter.h>

#ifdef __ANDROID__
#include <spdlog/sinks/android_sink.h>
#else
#include <spdlog/sinks/stdout_sinks.h>
#endif

namespace prelude::logsinks {
namespace {

// Static initialisation runs on the main thread, before any other thread can exist.
const std::thread::id kMainThread = std::this_thread::get_id();

// Kept before a capture trims itself by half, so that a long run cannot grow it without end.
constexpr std::size_t kCaptureLimit = 100000;

class ThreadTag final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        // Asks about the running thread, which works because the logger formats a line on the
        // thread that wrote it.
        if (std::this_thread::get_id() == kMainThread) return;
        // The tag brings its own trailing space, so a main-thread line has no gap where the tag
        // would be.
        fmt::format_to(std::back_inserter(dest), "[thread {}] ", msg.thread_id);
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<ThreadTag>(); }
};

// The view points into the message's buffer and holds only during the sink call; whoever keeps the
// text must copy it.
std::string_view Payload(const spdlog::details::log_msg& msg) { return {msg.payload.data(), msg.payload.size()}; }

}  // namespace

// Several spdlog levels share one of ours: trace reads as Debug, and whatever lies above warn
// reads as Error.
LogLevel FromSpdlog(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
        case spdlog::level::debug: return LogLevel::Debug;
        case spdlog::level::info: return LogLevel::Info;
        case spdlog::level::warn: return LogLevel::Warning;
        default: return LogLevel::Error;
    }
}

spdlog::level::level_enum ToSpdlog(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return spdlog::level::debug;
        case LogLevel::Info: return spdlog::level::info;
        case LogLevel::Warning: return spdlog::level::warn;
        case LogLevel::Error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

std::unique_ptr<spdlog::formatter> LineFormat() {
    auto format = std::make_unique<spdlog::pattern_formatter>();
    // The flag has to be added before the pattern is set, since setting the pattern compiles it
    // and looks up `%*` then.
    format->add_flag<ThreadTag>('*').set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %*%v");
    return format;
}

spdlog::sink_ptr MakeConsoleSink() {
#ifdef __ANDROID__
    // logcat stamps time, level and thread itself: the line is the text alone.
    auto sink = std::make_shared<spdlog::sinks::android_sink_mt>("prelude");
    sink->set_pattern("%v");
    return sink;
#else
    auto sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    sink->set_formatter(LineFormat());
    return sink;
#endif
}

void CaptureSink::sink_it_(const spdlog::details::log_msg& msg) {
    // At 100000 lines the oldest 50000 go, and the new one makes 50001. Dropping half at once
    // spares shifting the whole vector for every further line.
    if (lines_.size() >= kCaptureLimit) lines_.erase(lines_.begin(), lines_.begin() + kCaptureLimit / 2);
    lines_.push_back({FromSpdlog(msg.level), std::string(Payload(msg))});
}

std::vector<LogLine> CaptureSink::Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
}

void CaptureSink::Clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

// Runs the callback on the logging thread with a view it must copy to keep.
void ListenerSink::sink_it_(const spdlog::details::log_msg& msg) { listener_(FromSpdlog(msg.level), Payload(msg), user_); }

}  // namespace prelude::logsinks
