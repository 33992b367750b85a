/*
 * Checks the automation that taps scene objects by path during a run. A text is parsed into a path
 * with an optional game time, the presses are installed into a world, and stepping that world taps
 * each object once it is active and its time has come. PressScene supplies the tree and a Finger
 * that records what the button hears. WarnUnpressed() is called at the end to report the presses
 * that never happened.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/json/JsonWriter.h"
#include "framework/ui/ObjectPressAutomation.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/events/UIEventReceiver.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// Writes down what a finger on its object would make it hear.
struct Finger : Component, UIEventReceiver {
    std::vector<std::string> heard;
    void OnPress(bool down) override { heard.push_back(down ? "down" : "up"); }
    void OnClick() override { heard.push_back("click"); }
};

// The members are built in the order they stand and each needs the one before: the ui needs the
// world, the panel its root, the button the panel and the finger the button.
struct PressScene {
    Harness h;
    test::UITestScene ui{h.world()};
    SceneObject* panel = h.world().CreateObject("Panel", ui.root->sceneObject());
    SceneObject* button = h.world().CreateObject("Button", panel);
    Finger* finger = button->AddComponent<Finger>();

    ObjectPressAutomation& Install(std::vector<std::string> texts) {
        std::vector<ObjectPress> presses;
        for (auto& text : texts) {
            presses.push_back(ParseObjectPress(text).value());
        }
        return ObjectPressAutomation::Install(h.world(), presses);
    }
};

std::size_t Warnings(std::string_view part) {
    std::size_t n = 0;
    for (const LogLine& line : Log::Captured()) n += line.level == LogLevel::Warning && line.text.find(part) != std::string::npos;
    return n;
}

}  // namespace

TEST(ObjectPress, ParsesAPathWithAnOptionalGameTime) {
    struct Row {
        const char* text;
        std::optional<ObjectPress> parsed;
    };
    // The last @ separates the time, so "Mail@Home/Send@0" keeps its first @ in the path. Zero is
    // a valid time, while an empty, negative, infinite or partly numeric one is refused, as is an
    // empty path.
    const Row rows[] = {
        {"UI Root/LoginPanel/LoginButton", ObjectPress{"UI Root/LoginPanel/LoginButton", std::nullopt}},
        {"UI Root/LanguageButton@2.5", ObjectPress{"UI Root/LanguageButton", 2.5}},
        {"Mail@Home/Send@0", ObjectPress{"Mail@Home/Send", 0.0}},
        {"", std::nullopt},
        {"@3", std::nullopt},
        {"UI Root/X@", std::nullopt},
        {"UI Root/X@-1", std::nullopt},
        {"UI Root/X@soon", std::nullopt},
        {"UI Root/X@3s", std::nullopt},
        {"UI Root/X@inf", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto parsed = ParseObjectPress(row.text);
        ASSERT_EQ(parsed.has_value(), row.parsed.has_value());
        if (parsed) EXPECT_EQ(*parsed, *row.parsed);
        else EXPECT_NE(parsed.error().reason.find("'" + std::string(row.text) + "'"), std::string::npos) << "names what was given: " << parsed.error().Text();
    }
}

TEST(ObjectPress, TapsOnceTheObjectIsActiveAndItsTimeHasCome) {
    PressScene s;
    s.panel->SetActive(false);
    auto& automation = s.Install({"UI Root/Panel/Button@0.5"});
    // One second is well past the press's 0.5, so only the hidden panel can be holding the tap
    // back.
    s.h.RunUntil([&] { return s.h.time() >= 1.0; });
    EXPECT_TRUE(s.finger->heard.empty()) << "its panel is hidden";
    s.panel->SetActive(true);
    s.h.Step(2);
    EXPECT_EQ(s.finger->heard, (std::vector<std::string>{"down", "up", "click"}));
    EXPECT_TRUE(automation.pending().empty());
    auto events = s.h.Events("press");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["path"], "UI Root/Panel/Button");
    s.h.Step(5);
    EXPECT_EQ(s.finger->heard.size(), 3u) << "each press taps once";

    PressScene timed;
    timed.Install({"UI Root/Panel/Button@0.5"});
    timed.h.RunUntil([&] { return !timed.finger->heard.empty(); }, 200);
    // Time advances by whole frames, so the tolerance is one frame at 60 a second plus a little
    // for rounding.
    EXPECT_NEAR(timed.h.time(), 0.5, 1.0 / 60 + 1e-6) << "not before its game time";
}

TEST(ObjectPress, APathThatNeverShowedIsAWarningAtTheEnd) {
    PressScene s;
    auto& automation = s.Install({"UI Root/Panel/Button", "UI Root/Nowhere", "UI Root/Panel/Button@60"});
    s.h.Step(3);
    // Drops the lines logged so far, so that only the warnings of WarnUnpressed() are counted.
    Log::ClearCapture();
    automation.WarnUnpressed();
    EXPECT_EQ(Warnings("--press UI Root/Nowhere: no active object had this path"), 1u);
    EXPECT_EQ(Warnings("--press UI Root/Panel/Button@60: the run ended before that game time"), 1u);
    // The colon ends the path, which keeps the warning about the same button with "@60" from
    // matching.
    EXPECT_EQ(Warnings("--press UI Root/Panel/Button:"), 0u) << "pressed";
}
