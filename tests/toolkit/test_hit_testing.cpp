/*
 * Queues pointer events, steps a frame and checks which objects received which events, and in what
 * order. Record() puts listeners on an object that append to a shared log; Scene sets up two
 * overlapping sprites with such listeners, Send() delivers a batch of events and Take() returns
 * what was logged. Hover and selection carry over from one Send to the next, so each expected list
 * depends on the steps before it. The last test goes through a template instead and counts the
 * calls a button makes to a component's method.
 */
#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "engine/core/FieldCodecs.h"
#include "engine/window/Input.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/events/UIEventListener.h"
#include "toolkit/widgets/UIButton.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UISprite.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::UITestScene;

namespace {

using Events = std::vector<std::string>;

// Every event a widget's object gets, as "name:event".
void Record(SceneObject* o, Events& log) {
    // The handlers refer to the caller's log but copy the name, since n is gone once Record
    // returns.
    auto* l = UIEventListener::Get(o);
    std::string n = o->name();
    l->onHover = [&log, n](bool v) { log.push_back(n + (v ? ":over" : ":out")); };
    l->onPress = [&log, n](bool v) { log.push_back(n + (v ? ":press" : ":release")); };
    l->onSelect = [&log, n](bool v) { log.push_back(n + (v ? ":select" : ":deselect")); };
    l->onClick = [&log, n] { log.push_back(n + ":click"); };
    l->onDoubleClick = [&log, n] { log.push_back(n + ":double"); };
    l->onDragStart = [&log, n] { log.push_back(n + ":dragstart"); };
    l->onDragEnd = [&log, n] { log.push_back(n + ":dragend"); };
    l->onDragOver = [&log, n](SceneObject* d) { log.push_back(n + ":dragover(" + d->name() + ")"); };
    l->onDragOut = [&log, n](SceneObject* d) { log.push_back(n + ":dragout(" + d->name() + ")"); };
}

// UI units on the default 1280×720 screen map 1:1 to pixels around its centre.
PointerEvent At(PointerEvent::Kind kind, float x, float y) { return {kind, 640 + x, 360 - y, 0}; }

// Front and Back overlap on x 0..100, where Front wins by its depth of 5 against 0; only Back lies
// on x -100..0. At(K::Down, 60, 0) is pixel (700, 360) and falls in the overlap, while x = -50
// reaches Back alone.
struct Scene {
    Harness h;
    UITestScene ui{h.world()};
    Events log;
    SceneObject *front, *back;

    Scene() {
        auto* panel = ui.Add<UIPanel>("Panel", nullptr, 1);
        // Front is created first, so only depth can put it on top.
        front = ui.Add<UISprite>("Front", panel->sceneObject(), 5, {50, 0, 0})->sceneObject();
        back = ui.Add<UISprite>("Back", panel->sceneObject(), 0, {0, 0, 0})->sceneObject();
        front->GetComponent<UIWidget>()->SetDimensions(100, 100);  // x 0..100
        back->GetComponent<UIWidget>()->SetDimensions(200, 100);   // x -100..100
        // A label over the back without any receiver lets the pointer through.
        ui.Add<UILabel>("Caption", panel->sceneObject(), 9, {-50, 0, 0})->SetDimensions(60, 60);
        Record(front, log);
        Record(back, log);
    }
    // The whole batch is queued before a single step, so a press and its release can arrive in the
    // same frame.
    void Send(std::vector<PointerEvent> events) {
        for (auto& e : events) Input::QueuePointer(e);
        h.Step();
    }
    // Empties the log as it returns it, so the next check sees only newer events.
    Events Take() { return std::exchange(log, {}); }
};

using K = PointerEvent::Kind;

}  // namespace

TEST(HitTesting, TheTopmostTargetInDrawOrderGetsThePointer) {
    Scene s;
    s.Send({At(K::Down, 60, 0), At(K::Up, 60, 0)});
    EXPECT_EQ(s.Take(), (Events{"Front:over", "Front:press", "Front:select", "Front:release", "Front:click"}));
    s.Send({At(K::Down, -50, 0), At(K::Up, -50, 0)});  // under the caption
    EXPECT_EQ(s.Take(), (Events{"Front:out", "Back:over", "Back:press", "Front:deselect", "Back:select", "Back:release", "Back:click"}));
    // Still on the screen but over no widget. Only the hover ends; Back stays selected, which
    // matters for the last check of this test.
    s.Send({At(K::Move, 500, 300)});
    EXPECT_EQ(s.Take(), (Events{"Back:out"}));

    // A collider without receivers above both swallows the pointer.
    auto* top = s.ui.Add<UIPanel>("Top", nullptr, 2);
    auto* blocker = s.ui.Add<UIWidget>("Blocker", top->sceneObject());
    blocker->SetDimensions(1000, 1000);
    // With no listener on it, the blocker takes part in hit testing through this flag. It spans x
    // and y -500..500, so it covers the point pressed next.
    blocker->collider = true;
    s.Send({At(K::Down, 60, 0), At(K::Up, 60, 0)});
    // Front gets nothing although it lies under the pointer. Pressing the blocker only clears the
    // selection Back still had; there is no "out", because the pointer had already left Back.
    EXPECT_EQ(s.Take(), (Events{"Back:deselect"}));
}

TEST(HitTesting, ClicksDoubleClicksAndDrags) {
    Scene s;
    s.Send({At(K::Down, 60, 0), At(K::Up, 60, 0)});
    // Drops the first click's events, among them the hover and selection. Front keeps both, so
    // neither appears in the lists below.
    s.Take();
    s.Send({At(K::Down, 60, 0), At(K::Up, 60, 0)});  // one frame later: a double click
    EXPECT_EQ(s.Take(), (Events{"Front:press", "Front:release", "Front:click", "Front:double"}));
    s.h.Step(30);  // half a second: too slow for a double
    s.Send({At(K::Down, 60, 0), At(K::Up, 60, 0)});
    EXPECT_EQ(s.Take(), (Events{"Front:press", "Front:release", "Front:click"}));

    // A press that moves is a drag, not a click; hover does not change while it is held.
    s.Send({At(K::Down, 60, 0), At(K::Move, 62, 0), At(K::Move, -50, 0), At(K::Move, 500, 0), At(K::Up, 500, 0)});
    // The name in brackets is the object being dragged, the one before the colon is the object
    // told about it. Back is therefore told of Front entering and leaving, but gets no hover.
    // Front's own "out" waits until the button is released.
    EXPECT_EQ(s.Take(), (Events{"Front:press", "Front:dragstart", "Front:dragout(Front)", "Back:dragover(Front)", "Back:dragout(Front)",
                                "Front:release", "Front:dragend", "Front:out"}));

    // A press released elsewhere is no click either.
    s.Send({At(K::Down, -50, 0)});
    // The release goes to Back, which was pressed, though the pointer is now over Front. Hover
    // catches up after it. No Move is sent, so no drag starts.
    s.Send({At(K::Up, 60, 0)});
    EXPECT_EQ(s.Take(), (Events{"Back:over", "Back:press", "Front:deselect", "Back:select", "Back:release", "Back:out", "Front:over"}));
}

namespace {
// Stands in for a game's own component, with a method that a template can name.
struct Counter : Component {
    int clicks = 0;
    void Count() { ++clicks; }
};
}  // namespace

TEST(HitTesting, TemplatesBindAButtonsClickToAMethodByName) {
    Harness h;
    UITestScene ui(h.world());
    // The template refers to the component type and the method by strings, so both are registered
    // before it is read and instantiated.
    RegisterComponent<Counter>("Counter");
    EventDelegate::RegisterMethod<Counter>("Count", &Counter::Count);
    auto tmpl = Template::FromText(R"({"name": "Dialog", "components": [{"type": "Counter"}], "children": [
      {"name": "Ok", "components": [{"type": "UISprite", "width": 100, "height": 40},
        {"type": "UIButton", "onClick": [{"target": {"ref": "Dialog"}, "component": "Counter", "method": "Count"},
                                         {"target": {"ref": "Dialog"}, "method": "Missing"}]}]}]})",
                                   "dialog").value();
    SceneObject* dialog = tmpl->Instantiate(ui.root->sceneObject());
    ASSERT_NE(dialog, nullptr);
    h.Step();
    // The button is 100 by 40 around the centre of the screen, so the point (0, 0), pixel (640,
    // 360), hits it.
    Input::QueuePointer(At(K::Down, 0, 0));
    Input::QueuePointer(At(K::Up, 0, 0));
    h.Step();
    // The click has two handlers. The first is called once; the second names a method that is not
    // registered, which logs a warning and does not undo the first.
    EXPECT_EQ(dialog->GetComponent<Counter>()->clicks, 1);
    EXPECT_TRUE(Log::Contains("The event handler 'Missing' does not exist on 'UI Root/Dialog'", LogLevel::Warning));

    // A disabled button ignores clicks.
    dialog->Find("Ok")->GetComponent<UIButton>()->set_isEnabled(false);
    // The same click at the same place must leave the count at 1.
    Input::QueuePointer(At(K::Down, 0, 0));
    Input::QueuePointer(At(K::Up, 0, 0));
    h.Step();
    EXPECT_EQ(dialog->GetComponent<Counter>()->clicks, 1);
}
