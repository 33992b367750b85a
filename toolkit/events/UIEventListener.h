#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "toolkit/events/UIEventReceiver.h"

namespace prelude {

// Pointer events as callbacks set in code: UIEventListener::Get(button)->onClick = [] { ... };
class UIEventListener : public Component, public UIEventReceiver {
public:
    std::function<void(bool)> onHover, onPress, onSelect;
    std::function<void()> onClick, onDoubleClick, onDragStart, onDragEnd;
    std::function<void(Vec2)> onDrag;
    std::function<void(SceneObject*)> onDragOver, onDragOut;

    // The object's listener, added when it has none.
    static UIEventListener* Get(SceneObject* object);

    void OnHover(bool v) override { Call(onHover, v); }
    void OnPress(bool v) override { Call(onPress, v); }
    void OnSelect(bool v) override { Call(onSelect, v); }
    void OnClick() override { Call(onClick); }
    void OnDoubleClick() override { Call(onDoubleClick); }
    void OnDragStart() override { Call(onDragStart); }
    void OnDrag(Vec2 d) override { Call(onDrag, d); }
    void OnDragOver(SceneObject* o) override { Call(onDragOver, o); }
    void OnDragOut(SceneObject* o) override { Call(onDragOut, o); }
    void OnDragEnd() override { Call(onDragEnd); }

private:
    // A copy, so a handler may replace itself.
    template <class F, class... A>
    static void Call(const F& f, A... a) {
        if (auto copy = f) copy(a...);
    }
};

}  // namespace prelude
