#pragma once
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Time.h"

namespace prelude {

// Machine-readable record of what happened, for QA and end-to-end tests: one JSON object per
// line, each stamped with the game time "t" and the frame number "frame".
class EventLog {
public:
    explicit EventLog(const Time& time) : time_(time) {}

    void Open(const std::filesystem::path& file);
    void Emit(Json event);
    const std::vector<Json>& emitted() const { return emitted_; }
    using Listener = std::function<void(const Json&)>;
    void Listen(Listener listener) { listeners_.push_back(std::move(listener)); }

private:
    const Time& time_;
    std::ofstream file_;
    std::vector<Json> emitted_;
    std::vector<Listener> listeners_;
};

}  // namespace prelude
