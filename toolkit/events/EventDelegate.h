#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace prelude {

// Something to call when a UI event happens: either a callback set in code, or a method of a
// component named in a template:
//   {"target": {"ref": "Dialog"}, "component": "CommonDialog", "method": "RunButton01Callback"}
// ("component" may be left out: the first component of the target that has the method is used).
// Methods become callable by name through RegisterMethod, once, when their type registers.
class EventDelegate {
public:
    EventDelegate() = default;
    EventDelegate(std::function<void()> callback) : callback_(std::move(callback)) {}
    EventDelegate(SceneObject* target, std::string methodName, std::string componentType = {})
        : target(target), methodName(std::move(methodName)), componentType(std::move(componentType)) {}

    Ref<SceneObject> target;
    std::string methodName;
    std::string componentType;

    bool isCallback() const { return bool(callback_); }
    // Set in code, or naming a target that still exists.
    bool isValid() const { return callback_ || (target && !methodName.empty()); }
    // Calls it; false (with a warning for a named method that cannot be found) when nothing ran.
    bool Execute() const;
    // Runs every delegate of the list in order, even when one of them changes the list.
    static void Execute(const std::vector<EventDelegate>& list);

    template <class T>
    static void RegisterMethod(const std::string& name, void (T::*method)()) {
        AddMethod(name, [method](Component& c) {
            auto* t = dynamic_cast<T*>(&c);
            if (t) (t->*method)();
            return t != nullptr;
        });
    }

private:
    static void AddMethod(const std::string& name, std::function<bool(Component&)> invoker);
    std::function<void()> callback_;
};

template <>
struct FieldCodec<EventDelegate> {
    static void Load(EventDelegate& out, const Json& j, LoadContext& ctx);
    // Code callbacks have no document form; they are left out of copies.
    static Json Save(const EventDelegate& d, SaveContext& ctx);
};

}  // namespace prelude
