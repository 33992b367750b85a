#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/core/Time.h"
#include "engine/json/JsonFwd.h"

namespace prelude {

// Machine-readable record of what happened, for QA and end-to-end tests: one JSON object per
// line, each stamped with the game time "t" and the frame number "frame".
class EventLog {
public:
    // Out of line, so that a file that only names the log need not know the JSON type whole.
    explicit EventLog(const Time& time);

    void Open(const std::filesystem::path& file);
    void Emit(Json event);
    const std::vector<Json>& emitted() const { return emitted_; }
    using Listener = std::function<void(const Json&)>;
    void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }
    // Whether emitted events are kept for emitted() (they are unless turned off: a long run that
    // only writes its events to a file need not hold them all).
    void KeepInMemory(bool keep) { keep_ = keep; }
    // Whether an event would reach anyone: the file, a listener or the memory. Events that come
    // often (every sound played) are only built when one would.
    bool wanted() const { return keep_ || file_.is_open() || !listeners_.empty(); }

private:
    const Time& time_;
    std::ofstream file_;
    std::vector<Json> emitted_;
    std::vector<Listener> listeners_;
    bool keep_ = true;
};

}  // namespace prelude
