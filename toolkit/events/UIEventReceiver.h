#pragma once
#include "engine/core/Math.h"

namespace prelude {

class SceneObject;

// The pointer events a widget's object receives; a component takes them by deriving from this
// too. Every enabled receiver on the object under the pointer gets each event.
class UIEventReceiver {
public:
    virtual ~UIEventReceiver() = default;
    virtual void OnHover(bool isOver) {}
    virtual void OnPress(bool isPressed) {}
    virtual void OnSelect(bool selected) {}
    virtual void OnClick() {}
    virtual void OnDoubleClick() {}
    virtual void OnDragStart() {}
    // Screen pixels moved since the last drag event.
    virtual void OnDrag(Vec2 delta) {}
    // The pressed object was dragged onto or off this one.
    virtual void OnDragOver(SceneObject* dragged) {}
    virtual void OnDragOut(SceneObject* dragged) {}
    virtual void OnDragEnd() {}
};

}  // namespace prelude
