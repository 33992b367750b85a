/*
 * Taps scene objects given by path, optionally not before a given game time. Each Update moves the
 * presses that are due and whose object can be found out of the pending list, then sends each
 * object a press, a release and a click. A press whose object isn't there yet stays pending and is
 * tried again in the next Update. Whatever is left when the run ends can be reported as warnings.
 */
#include "framework/ui/ObjectPressAutomation.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "toolkit/events/UIEventReceiver.h"
#include "toolkit/events/UIInputRouter.h"

namespace prelude {

Result<ObjectPress> ParseObjectPress(std::string_view text) {
    ObjectPress press{std::string(text), std::nullopt};
    if (auto at = text.rfind('@'); at != std::string_view::npos) {
        std::string_view seconds = text.substr(at + 1);
        double value = 0;
        auto [end, ec] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
        // The number must use up the whole rest, so "2s" and an empty time are refused, as are
        // infinity and negative values.
        if (ec != std::errc() || end != seconds.data() + seconds.size() || !std::isfinite(value) || value < 0)
            return Error{"", "", "a press is OBJECT-PATH or OBJECT-PATH@SECONDS with SECONDS a number from 0 on, not '" + std::string(text) + "'"};
        press.path = std::string(text.substr(0, at));
        press.atSeconds = value;
    }
    if (press.path.empty()) return Error{"", "", "a press names a scene object's path, as in 'UI Root/LoginPanel/LoginButton', not '" + std::string(text) + "'"};
    return press;
}

ObjectPressAutomation& ObjectPressAutomation::Install(World& world, std::vector<ObjectPress> presses) {
    ObjectPressAutomation* automation = Find(world);
    if (!automation) {
        SceneObject* holder = world.CreateObject("Press Automation");
        world.DontDestroyOnLoad(holder);
        automation = holder->AddComponent<ObjectPressAutomation>();
    }
    automation->presses = std::move(presses);
    return *automation;
}

ObjectPressAutomation* ObjectPressAutomation::Find(World& world) { return world.FindObjectOfType<ObjectPressAutomation>(true); }

void ObjectPressAutomation::Update() {
    if (presses.empty()) return;
    // The small slack lets a clock that rounding left just short of the requested time count as
    // having reached it.
    const double now = world().time().time + 1e-9;
    // A tap may load a scene or open a dialog that another tap names: found first, tapped after.
    std::vector<std::pair<std::string, Ref<SceneObject>>> due;
    std::erase_if(presses, [&](const ObjectPress& press) {
        if (press.atSeconds && now < *press.atSeconds) return false;
        SceneObject* object = world().FindObject(press.path);
        if (object) due.emplace_back(press.path, object);
        return object != nullptr;
    });
    for (auto& [path, object] : due) {
        // A tap earlier in this loop may have destroyed the object, and so may each event below,
        // hence the repeated checks.
        if (!object) continue;
        Log::Info("Pressing " + path);
        world().events().Emit({{"event", "press"}, {"path", path}});
        // Only the answer to this first event decides whether the warning below is given.
        bool heard = UIInputRouter::Send(object.Get(), [](UIEventReceiver& r) { r.OnPress(true); });
        if (object) UIInputRouter::Send(object.Get(), [](UIEventReceiver& r) { r.OnPress(false); });
        if (object) UIInputRouter::Send(object.Get(), [](UIEventReceiver& r) { r.OnClick(); });
        if (!heard) Log::Warning("--press " + path + ": nothing on the object takes a tap");
    }
}

void ObjectPressAutomation::WarnUnpressed() const {
    // Uses the same slack as Update, so both agree on which presses were due.
    const double now = world().time().time + 1e-9;
    for (const ObjectPress& press : presses) {
        if (press.atSeconds && now < *press.atSeconds)
            Log::Warning(fmt::format("--press {}@{}: the run ended before that game time; it was never pressed", press.path, *press.atSeconds));
        else
            Log::Warning("--press " + press.path + ": no active object had this path while the run lasted; it was never pressed");
    }
}

}  // namespace prelude
