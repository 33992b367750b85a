#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/window/Input.h"

namespace prelude {

class World;
class DrawList;
class UIEventReceiver;

// Turns pointer events into the widgets' interaction events. The target of a pointer is the
// topmost widget under it, in draw order, that takes hits (see UIWidget); its object's receivers
// get the events:
//   hover over/out   as the pointer enters and leaves a target (not while a press is held);
//   press/release    on the target the press began on;
//   select/deselect  a press selects its target (a press on nothing deselects);
//   click            a release on the pressed target that was not a drag; a second click on the
//                    same target within doubleClickTime is followed by a double click;
//   drag             once the pointer moves dragThreshold pixels with the press held: drag start
//                    on the pressed target, drag over/out on the targets it passes, drag end on
//                    release (which then is no click).
class UIInputRouter {
public:
    float dragThreshold = 5;
    double doubleClickTime = 0.25;

    void Process(World& world, const std::vector<PointerEvent>& events);
    // Gives an event to every enabled receiver of the object, as a pointer would; false when none
    // took it. Tools that tap a widget (QA automation) go through it, so that everything on the
    // widget hears the tap.
    static bool Send(SceneObject* o, const std::function<void(UIEventReceiver&)>& event);
    // The topmost hit target at a screen position, against a list of the present frame.
    static SceneObject* HitTest(const DrawList& list, float x, float y);

    SceneObject* hoveredObject() const { return hovered_.Get(); }
    SceneObject* pressedObject() const { return pressed_.Get(); }
    SceneObject* selectedObject() const { return selected_.Get(); }
    bool dragging() const { return dragging_; }
    // Forgets every target (after a scene change nothing is hovered or pressed).
    void Reset();

    UIInputRouter();
    ~UIInputRouter();

private:
    void Hover(SceneObject* target);
    void Deliver(SceneObject* o, const std::function<void(UIEventReceiver&)>& event);
    SceneObject* Hit(World& world, Vec2 at);

    std::unique_ptr<DrawList> list_;
    bool changed_ = false;
    Ref<SceneObject> hovered_, pressed_, selected_, dragOver_, lastClick_;
    bool dragging_ = false;
    Vec2 pressAt_{}, lastAt_{};
    double lastClickTime_ = -1e9;
};

}  // namespace prelude
