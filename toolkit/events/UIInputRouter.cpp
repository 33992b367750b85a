/*
 * Turns a batch of pointer events into hover, press, select, click and drag calls on receivers.
 * Process finds the object under each event through Hit, updates the tracked targets and delivers
 * to them through Deliver and Send. The draw list used for hit testing is kept across the events
 * of one batch and rebuilt once a delivery has reached a receiver. Targets are held as Ref, so an
 * object destroyed between events reads as null.
 */
#include "toolkit/events/UIInputRouter.h"

#include <cmath>
#include <functional>

#include "engine/core/World.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/events/UIEventReceiver.h"
#include "toolkit/render/DrawList.h"

namespace prelude {
namespace {

// Enabled state is not checked here: an object whose receivers are all disabled still blocks what
// lies beneath it, although Send then delivers nothing.
bool HasReceiver(const SceneObject& o) {
    for (auto& c : o.components())
        if (c->IsAlive() && dynamic_cast<UIEventReceiver*>(c.get())) return true;
    return false;
}

}  // namespace

// Every enabled receiver of the object, gathered first: a handler may destroy the object or
// add receivers while the event is delivered.
bool UIInputRouter::Send(SceneObject* o, const std::function<void(UIEventReceiver&)>& event) {
    if (!o || !o->IsAlive()) return false;
    std::vector<Ref<Component>> receivers;
    for (auto& c : o->components())
        if (c->IsAlive() && dynamic_cast<UIEventReceiver*>(c.get())) receivers.emplace_back(c.get());
    bool delivered = false;
    // Each receiver is resolved and checked again just before its turn, since an earlier handler
    // may have destroyed or disabled it.
    for (auto& ref : receivers)
        if (Component* c = ref.Get(); c && c->isActiveAndEnabled()) {
            event(*dynamic_cast<UIEventReceiver*>(c));
            delivered = true;
        }
    return delivered;
}

SceneObject* UIInputRouter::HitTest(const DrawList& list, float x, float y) {
    const auto& items = list.items();
    // Walks the list backwards, because what is drawn last lies on top.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        UIWidget* w = it->widget;
        if (!w) continue;  // renderers take no pointer events
        SceneObject* o = w->sceneObject();
        // A widget with neither a collider nor a receiver lets the pointer through to whatever is
        // drawn below it.
        if (!w->IsAlive() || !o->activeInHierarchy() || !(w->collider || HasReceiver(*o))) continue;
        // A transform flattened to zero size has no inverse and covers no area to hit.
        if (it->toScreen.Determinant() == 0) continue;
        // The screen point is brought into the widget's own space, so a rotated or scaled widget
        // is tested against its plain rectangle.
        Vec2 local = it->toScreen.Inverse().Apply({x, y});
        if (w->localRect().Contains(local)) return o;
    }
    return nullptr;
}

UIInputRouter::UIInputRouter() = default;
UIInputRouter::~UIInputRouter() = default;

void UIInputRouter::Reset() {
    hovered_ = pressed_ = selected_ = dragOver_ = lastClick_ = nullptr;
    dragging_ = false;
}

void UIInputRouter::Hover(SceneObject* target) {
    if (hovered_.Get() == target) return;
    // hovered_ is updated before any handler runs, so hoveredObject() already gives the new target
    // during the hover-out call.
    Ref<SceneObject> previous = hovered_;
    hovered_ = target;
    Deliver(previous.Get(), [](UIEventReceiver& r) { r.OnHover(false); });
    Deliver(target, [](UIEventReceiver& r) { r.OnHover(true); });
}

void UIInputRouter::Deliver(SceneObject* o, const std::function<void(UIEventReceiver&)>& event) {
    // Only an event that some receiver took can have altered the UI, so other deliveries keep the
    // current draw list.
    if (Send(o, event)) changed_ = true;
}

SceneObject* UIInputRouter::Hit(World& world, Vec2 at) {
    // Each event sees the UI as earlier events' handlers left it.
    if (changed_ || !list_) {
        list_ = std::make_unique<DrawList>(DrawList::Build(world, false));
        changed_ = false;
    }
    return HitTest(*list_, at.x, at.y);
}

void UIInputRouter::Process(World& world, const std::vector<PointerEvent>& events) {
    // The scene may have changed since the last batch, so no list is carried over.
    list_.reset();
    for (const auto& e : events) {
        // Presses and releases count for button 0 alone; a move is taken whatever its button.
        if (e.button != 0 && e.kind != PointerEvent::Kind::Move) continue;
        Vec2 at{e.x, e.y};
        SceneObject* hit = Hit(world, at);
        switch (e.kind) {
            case PointerEvent::Kind::Move: {
                // Without a living pressed target, moves only update the hover. While one is held,
                // the hover stays where it was.
                if (!pressed_) {
                    Hover(hit);
                    break;
                }
                // The distance is measured in a straight line from the press: with a threshold of
                // 5, a move of (3, 4) starts the drag. Once started, returning to the press point
                // does not end it.
                if (!dragging_ && std::hypot(at.x - pressAt_.x, at.y - pressAt_.y) >= dragThreshold) {
                    dragging_ = true;
                    Deliver(pressed_.Get(), [](UIEventReceiver& r) { r.OnDragStart(); });
                }
                if (dragging_) {
                    // Measured from the previous event and not from the press, so the first drag
                    // call leaves out the movement made before the threshold was reached.
                    Vec2 delta = at - lastAt_;
                    Deliver(pressed_.Get(), [delta](UIEventReceiver& r) { r.OnDrag(delta); });
                    if (dragOver_.Get() != hit) {
                        Ref<SceneObject> previous = dragOver_;
                        dragOver_ = hit;
                        SceneObject* dragged = pressed_.Get();
                        Deliver(previous.Get(), [dragged](UIEventReceiver& r) { r.OnDragOut(dragged); });
                        Deliver(hit, [dragged](UIEventReceiver& r) { r.OnDragOver(dragged); });
                    }
                }
                break;
            }
            case PointerEvent::Kind::Down: {
                Hover(hit);
                pressed_ = hit;
                // Starting on the pressed object means no drag-over is sent for it until the
                // pointer has left it and come back.
                dragOver_ = hit;
                dragging_ = false;
                pressAt_ = at;
                Deliver(hit, [](UIEventReceiver& r) { r.OnPress(true); });
                if (selected_.Get() != hit) {
                    Ref<SceneObject> previous = selected_;
                    selected_ = hit;
                    Deliver(previous.Get(), [](UIEventReceiver& r) { r.OnSelect(false); });
                    Deliver(hit, [](UIEventReceiver& r) { r.OnSelect(true); });
                }
                break;
            }
            case PointerEvent::Kind::Up: {
                // The press state is cleared before the handlers run, so they see pressedObject()
                // and dragging() as already released; the local copies carry the old values.
                Ref<SceneObject> pressed = pressed_;
                bool wasDrag = dragging_;
                pressed_ = nullptr;
                dragging_ = false;
                dragOver_ = nullptr;
                if (pressed) {
                    Deliver(pressed.Get(), [](UIEventReceiver& r) { r.OnPress(false); });
                    if (wasDrag) {
                        Deliver(pressed.Get(), [](UIEventReceiver& r) { r.OnDragEnd(); });
                    } else if (hit == pressed.Get()) {
                        double now = world.time().unscaledTime;
                        // Decided before the click is delivered. With the default 0.25, clicks on
                        // one target at 1.00 and 1.20 make a double click.
                        bool isDouble = lastClick_ == pressed && now - lastClickTime_ <= doubleClickTime;
                        Deliver(pressed.Get(), [](UIEventReceiver& r) { r.OnClick(); });
                        if (isDouble) {
                            Deliver(pressed.Get(), [](UIEventReceiver& r) { r.OnDoubleClick(); });
                            // Forgetting the target makes a third quick click start a new pair
                            // instead of a second double click.
                            lastClick_ = nullptr;
                        } else {
                            lastClick_ = pressed;
                            lastClickTime_ = now;
                        }
                    }
                }
                // What lies under the pointer may have changed while the press was held.
                Hover(Hit(world, at));
                break;
            }
        }
        lastAt_ = at;
    }
    list_.reset();
}

}  // namespace prelude
