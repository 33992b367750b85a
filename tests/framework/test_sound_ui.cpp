/*
 * Feeds pointer events through the toolkit's input to two widgets that carry interface sounds and
 * checks which sounds come out, and in what order. The result is read in two places: the harness's
 * "sound" events, which name the key played, and the mixed audio, which shows whether anything was
 * heard. Sound paths are set on the components before the first frame is stepped, and the input
 * follows frame by frame.
 */
#include <gtest/gtest.h>

#include "engine/core/Document.h"
#include "engine/json/JsonWriter.h"
#include "engine/window/Input.h"
#include "framework/sound/TSoundUI.h"
#include "tests/framework/SoundFixture.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/widgets/UISprite.h"

namespace prelude::test {
namespace {

using K = PointerEvent::Kind;

// UI units on the default 1280×720 screen map 1:1 to pixels around its centre.
PointerEvent At(K kind, float x, float y = 0) { return {kind, 640 + x, 360 - y, 0}; }

// Two widgets side by side, each with interface sounds; the pointer is driven through the
// toolkit's input, as a player's would be.
struct WidgetSounds : ::testing::Test {
    SoundContent s;
    // Built on the world inside s, and Widget() below adds to ui, so the declaration order s, ui,
    // left, right has to stay.
    UITestScene ui{s.h.world()};
    TSoundUI* left = Widget("Left", -100);
    TSoundUI* right = Widget("Right", 100);

    TSoundUI* Widget(const std::string& name, float x) {
        auto* widget = ui.Add<UISprite>(name, nullptr, 1, {x, 0, 0});
        widget->SetDimensions(100, 100);
        widget->collider = true;
        return widget->sceneObject()->AddComponent<TSoundUI>();
    }
    // Events of one call are queued together and handled in a single step; separate calls put them
    // in separate frames.
    void Send(std::vector<PointerEvent> events) {
        for (auto& e : events) Input::QueuePointer(e);
        s.h.Step();
    }
    // The interface sounds played so far, by key.
    std::vector<std::string> Played() {
        std::vector<std::string> keys;
        // The events add up from the start of the test, so a later call returns the earlier plays
        // again.
        for (auto& e : s.h.Events("sound"))
            if (e.contains("play")) keys.push_back(e["play"]);
        return keys;
    }
};

std::string Key(const std::string& name) { return "bundle_1/sound.events/" + name; }

TEST_F(WidgetSounds, AWidgetWithOnlyAClickSoundIsSilentOnHoverPressAndDrag) {
    left->clickSoundPath = SoundContent::kBlip;
    s.h.Step();
    Send({At(K::Move, -100)});
    Send({At(K::Down, -100)});
    std::int64_t from = s.now();
    s.h.Step(5);
    EXPECT_EQ(s.PeakSince(from), 0.0f);
    // The release happens over the other widget, so this press must not count as a click on the
    // left one.
    Send({At(K::Move, -90), At(K::Move, 100), At(K::Up, 100)});  // a drag onto the other widget
    Send({At(K::Move, 300)});
    s.h.Step(5);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(Peak(s.mix(), 0, s.now()), 0.0f);

    Send({At(K::Down, -100), At(K::Up, -100)});
    EXPECT_EQ(Played(), std::vector<std::string>{SoundContent::kBlip});
    s.h.Step(5);
    EXPECT_EQ(Onsets(s.mix()).size(), 1u);
}

TEST_F(WidgetSounds, EachInteractionPlaysItsOwnSound) {
    left->startSoundPath = Key("start");
    for (TSoundUI* w : {left, right}) {
        std::string n = w == left ? "left-" : "right-";
        w->hoverOverSoundPath = Key(n + "over");
        w->hoverOutSoundPath = Key(n + "out");
        w->pressSoundPath = Key(n + "press");
        w->releaseSoundPath = Key(n + "release");
        w->selectSoundPath = Key(n + "select");
        w->deselectSoundPath = Key(n + "deselect");
        w->clickSoundPath = Key(n + "click");
        w->doubleClickSoundPath = Key(n + "double");
        w->dragStartSoundPath = Key(n + "dragstart");
        w->dragOverSoundPath = Key(n + "dragover");
        w->dragOutSoundPath = Key(n + "dragout");
        w->dragEndSoundPath = Key(n + "dragend");
    }
    s.h.Step();
    Send({At(K::Down, -100), At(K::Up, -100)});
    Send({At(K::Down, -100), At(K::Up, -100)});  // the next frame: a double click
    Send({At(K::Down, -100), At(K::Move, -90), At(K::Move, 100), At(K::Up, 100)});
    Send({At(K::Down, 400), At(K::Up, 400)});  // a press on nothing takes the selection away
    // The second click has no over or select, because the widget is already hovered and selected.
    // The drag ends without a click, and the hover change (left-out, right-over) waits until after
    // the release and dragend.
    std::vector<std::string> want = {"start",
                                     "left-over", "left-press", "left-select", "left-release", "left-click",
                                     "left-press", "left-release", "left-click", "left-double",
                                     "left-press", "left-dragstart", "left-dragout", "right-dragover",
                                     "left-release", "left-dragend", "left-out", "right-over",
                                     "right-out", "left-deselect"};
    for (auto& key : want) key = Key(key);
    EXPECT_EQ(Played(), want);
}

TEST_F(WidgetSounds, WithTheSoundVolumeAtZeroNoEventPlaysAnything) {
    left->clickSoundPath = left->hoverOverSoundPath = left->pressSoundPath = left->startSoundPath = SoundContent::kBlip;
    TSoundManager::SetVolume(0, TSoundManager::SoundType::SOUND, false);
    // The volume is already zero when the first frame runs, so the start sound is covered as well
    // as hover, press and click.
    s.h.Step();
    Send({At(K::Down, -100), At(K::Up, -100)});
    s.h.Step(5);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(Peak(s.mix(), 0, s.now()), 0.0f);
}

}  // namespace
}  // namespace prelude::test
