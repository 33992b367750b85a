/*
 * Checks that queued key and pointer events stay invisible until a frame begins and then form that
 * frame's input state. The first test attaches the input to a world and lets its steps begin the
 * frames; the second calls BeginFrame itself with chosen frame numbers.
 */
#include <gtest/gtest.h>

#include "engine/window/Input.h"
#include "tests/harness/Harness.h"

using namespace prelude;

TEST(Input, EventsBecomeTheNextFramesState) {
    test::Harness h;
    Input::Attach(h.world());
    std::vector<bool> backPressed;
    // Records what code running inside the frame sees, one entry per step, so the four steps below
    // give four entries.
    h.world().AddFrameHook(FramePhase::AfterUpdate, [&] { backPressed.push_back(Input::GetKeyDown(KeyCode::Escape)); });

    Input::QueueKey(KeyCode::Escape, true);
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "nothing changes between frames";
    h.Step();
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    h.Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape)) << "down lasts one frame";
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Input::QueueKey(KeyCode::Escape, false);
    h.Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    // A tap between two frames still shows as pressed in the next one.
    Input::QueueKey(KeyCode::Escape, true);
    Input::QueueKey(KeyCode::Escape, false);
    h.Step();
    EXPECT_EQ(backPressed, (std::vector<bool>{true, false, false, true}));
    // The tap's release came last, so the key is no longer held although the same frame reported
    // it as pressed.
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST(Input, PointerEventsKeepTheirOrderAndMoveTheMouse) {
    test::Harness h;
    Input::QueuePointer({PointerEvent::Kind::Down, 10, 20, 0});
    Input::QueuePointer({PointerEvent::Kind::Move, 30, 40, 0});
    Input::QueuePointer({PointerEvent::Kind::Up, 50, 60, 0});
    Input::BeginFrame(1);
    ASSERT_EQ(Input::pointerEvents().size(), 3u);
    EXPECT_EQ(Input::pointerEvents()[1].kind, PointerEvent::Kind::Move);
    // The position comes from the last queued event, the release at 50, 60.
    EXPECT_EQ(Input::mousePosition(), (Vec2{50, 60}));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    // Press and release fell in the same frame, so both edges are reported while the button itself
    // reads as up.
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(7)) << "buttons out of range read as up";
    Input::BeginFrame(1);
    EXPECT_EQ(Input::pointerEvents().size(), 3u) << "a second start of the same frame changes nothing";
    Input::BeginFrame(2);
    EXPECT_TRUE(Input::pointerEvents().empty());
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
}
