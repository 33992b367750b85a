/*
 * Passes pointer events on to lists of delegates that a template can fill. Each override hands its
 * list to EventDelegate::Execute, which works on a copy, so a handler may alter the trigger's
 * lists while they run. OnDrag is not overridden, so pointer movement during a drag reaches no
 * handler here.
 */
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "toolkit/events/EventDelegate.h"
#include "toolkit/events/UIEventReceiver.h"

namespace prelude {

// Pointer events bound to methods in a template, one list of handlers per event.
class UIEventTrigger : public Component, public UIEventReceiver {
public:
    std::vector<EventDelegate> onHoverOver, onHoverOut, onPress, onRelease, onSelect, onDeselect, onClick, onDoubleClick,
        onDragStart, onDragEnd, onDragOver, onDragOut;

    static void DescribeFields(auto& f) {
        // These strings are the field names the lists are described under, so renaming one also
        // changes what a template has to say.
        f("onHoverOver", &UIEventTrigger::onHoverOver)("onHoverOut", &UIEventTrigger::onHoverOut)("onPress", &UIEventTrigger::onPress)(
            "onRelease", &UIEventTrigger::onRelease)("onSelect", &UIEventTrigger::onSelect)("onDeselect", &UIEventTrigger::onDeselect)(
            "onClick", &UIEventTrigger::onClick)("onDoubleClick", &UIEventTrigger::onDoubleClick)(
            "onDragStart", &UIEventTrigger::onDragStart)("onDragEnd", &UIEventTrigger::onDragEnd)(
            "onDragOver", &UIEventTrigger::onDragOver)("onDragOut", &UIEventTrigger::onDragOut);
    }

    // An event with a flag is split over two lists, and only the one matching the flag runs.
    void OnHover(bool over) override { EventDelegate::Execute(over ? onHoverOver : onHoverOut); }
    void OnPress(bool pressed) override { EventDelegate::Execute(pressed ? onPress : onRelease); }
    void OnSelect(bool selected) override { EventDelegate::Execute(selected ? onSelect : onDeselect); }
    void OnClick() override { EventDelegate::Execute(onClick); }
    void OnDoubleClick() override { EventDelegate::Execute(onDoubleClick); }
    void OnDragStart() override { EventDelegate::Execute(onDragStart); }
    void OnDragEnd() override { EventDelegate::Execute(onDragEnd); }
    // The dragged object is dropped, because delegates take no arguments.
    void OnDragOver(SceneObject*) override { EventDelegate::Execute(onDragOver); }
    void OnDragOut(SceneObject*) override { EventDelegate::Execute(onDragOut); }
};

}  // namespace prelude
