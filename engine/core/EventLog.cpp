/*
 * Stamps each event with game time and frame, then hands it to the open file, the kept list and
 * the listeners, in that order.
 */
#include "engine/core/EventLog.h"

#include "engine/json/JsonWriter.h"

#include <cmath>

namespace prelude {

EventLog::EventLog(const Time& time) : time_(time) {}

void EventLog::Open(const std::filesystem::path& file) {
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    file_.open(file, std::ios::trunc);
}

void EventLog::Emit(Json event) {
    Json stamped;
    stamped["t"] = std::round(time_.time * 1000.0) / 1000.0;
    stamped["frame"] = time_.frameCount;
    // Copied after the stamps, so an event's own "t" or "frame" replaces them.
    for (auto& [k, v] : event.items()) stamped[k] = v;
    if (file_.is_open()) {
        file_ << stamped.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        file_.flush();
    }
    if (keep_) emitted_.push_back(stamped);
    // Iterates over a copy, since a listener that calls Listen could reallocate listeners_.
    auto listeners = listeners_;
    for (auto& l : listeners) l(stamped);
}

}  // namespace prelude
