/*
 * Runs an event handler that is either a callback held in the delegate or a method found by name
 * on a target's components. AddMethod files invokers in one process-wide table guarded by a mutex,
 * and Execute looks them up there, so a method has to be registered before a delegate naming it
 * runs. The codec reads and writes only the named form.
 */
#include "toolkit/events/EventDelegate.h"

#include <map>
#include <mutex>

#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"

namespace prelude {
namespace {

struct Methods {
    std::mutex mutex;
    // Several component types may register the same method name; each invoker returns false for a
    // component that is not of its type.
    std::multimap<std::string, std::function<bool(Component&)>> byName;
};

Methods& TheMethods() {
    static Methods methods;
    return methods;
}

}  // namespace

void EventDelegate::AddMethod(const std::string& name, std::function<bool(Component&)> invoker) {
    auto& m = TheMethods();
    std::lock_guard lock(m.mutex);
    m.byName.emplace(name, std::move(invoker));
}

bool EventDelegate::Execute() const {
    if (callback_) {
        // A copy, so a callback that replaces the delegate it came from still finishes.
        auto callback = callback_;
        callback();
        return true;
    }
    SceneObject* t = target.Get();
    if (!t || methodName.empty()) return false;
    // Copied out so the lock is released before a handler runs: the mutex is not recursive, and a
    // handler executing another named delegate would deadlock.
    std::vector<std::function<bool(Component&)>> invokers;
    {
        auto& m = TheMethods();
        std::lock_guard lock(m.mutex);
        auto [begin, end] = m.byName.equal_range(methodName);
        for (auto it = begin; it != end; ++it) invokers.push_back(it->second);
    }
    std::vector<Ref<Component>> components;
    for (auto& c : t->components())
        if (c->IsAlive() && (componentType.empty() || ComponentRegistry::NameOf(*c) == componentType)) components.emplace_back(c.get());
    // Component order decides before registration order, and the first invoker that accepts ends
    // the search, so at most one method runs.
    for (auto& ref : components)
        for (auto& invoke : invokers)
            if (Component* c = ref.Get(); c && invoke(*c)) return true;
    Log::Warning("The event handler '" + (componentType.empty() ? "" : componentType + ".") + methodName + "' does not exist on '" +
                 t->path() + "'");
    return false;
}

void EventDelegate::Execute(const std::vector<EventDelegate>& list) {
    auto copy = list;
    for (auto& d : copy) d.Execute();
}

void FieldCodec<EventDelegate>::Load(EventDelegate& out, const Json& j, LoadContext& ctx) {
    out = {};
    if (j.is_null()) return;
    if (!j.is_object() || !j.contains("method") || !j["method"].is_string())
        ctx.Fail("an event handler is {\"target\": {\"ref\": ...}, \"method\": \"Name\"}");
    out.methodName = j["method"].get<std::string>();
    if (auto it = j.find("component"); it != j.end()) FieldCodec<std::string>::Load(out.componentType, *it, ctx);
    if (auto it = j.find("target"); it != j.end()) FieldCodec<Ref<SceneObject>>::Load(out.target, *it, ctx);
}

Json FieldCodec<EventDelegate>::Save(const EventDelegate& d, SaveContext& ctx) {
    // Null is what Load turns back into an empty delegate.
    if (d.isCallback() || !d.target) return Json();
    Json j{{"target", FieldCodec<Ref<SceneObject>>::Save(d.target, ctx)}, {"method", d.methodName}};
    if (!d.componentType.empty()) j["component"] = d.componentType;
    return j;
}

}  // namespace prelude
