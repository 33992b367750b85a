/*
 * Checks that partial redrawing gives the same pixels as drawing the whole screen again. The first
 * two tests build a Screen, render it once so there is an earlier frame to start from, alter
 * widgets, step the world and compare Render() with Fresh() byte for byte. The last test drives a
 * UIRenderer directly with its own DrawList and target image, and looks at the rectangles it
 * returns and at a pixel planted in the target.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/harness/Harness.h"
#include "tests/toolkit/RenderTestScreen.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/render/UIRenderer.h"
#include "toolkit/text/Font.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UIProgressBar.h"
#include "toolkit/widgets/UISprite.h"
#include "toolkit/widgets/UITexture.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::UITestScene;
using prelude::test::Ramp;
using prelude::test::Screen;

namespace {

// The sizes are compared first because memcmp reads a.byteSize() bytes from both buffers. There is
// no tolerance: a single differing byte makes the images unequal.
bool SamePixels(const Image& a, const Image& b) {
    return a.width() == b.width() && a.height() == b.height() && std::memcmp(a.data(), b.data(), a.byteSize()) == 0;
}

struct Change {
    const char* name;
    std::function<void(Screen&)> apply;
};

}  // namespace

// Each change is drawn as only the rectangles around what changed; the frame must be exactly the
// one drawn from nothing, and must differ from the frame before (the change was seen).
TEST(RenderChanges, RedrawingOnlyWhatChangedGivesTheFrameDrawnFromNothing) {
    // Each row gets a Screen of its own, so rows do not build on one another. A row must alter
    // visible pixels of that screen, or the check for a visible change fails.
    const std::vector<Change> changes = {
        {"move", [](Screen& s) { s.solid->sceneObject()->set_localPosition({-180, 60, 0}); }},
        {"rotate", [](Screen& s) { s.sliced->sceneObject()->set_localRotation(Quat::Euler({0, 0, 20})); }},
        {"scale a parent", [](Screen& s) { s.front->sceneObject()->set_localScale({0.9f, 0.9f, 1}); }},
        {"colour", [](Screen& s) { s.solid->set_color({0.1f, 0.8f, 0.3f, 0.8f}); }},
        {"widget alpha", [](Screen& s) { s.picture->set_alpha(0.4f); }},
        {"panel alpha", [](Screen& s) { s.front->set_alpha(0.5f); }},
        {"size", [](Screen& s) { s.sliced->SetDimensions(260, 100); }},
        {"text", [](Screen& s) { s.label->set_text("Loading 正在加载 [ffcc00]47%[-]"); }},
        {"font size", [](Screen& s) { s.label->set_fontSize(20); }},
        {"label effect", [](Screen& s) { s.label->set_effectStyle(UILabel::Effect::Outline); }},
        {"progress", [](Screen& s) { s.progress->set_value(0.75f); }},
        {"texture", [](Screen& s) { s.picture->set_mainTexture(Ramp(16, 16, 0xff00ff)); }},
        {"material tint", [](Screen& s) { s.material->set_color({1, 0.5f, 0.5f, 1}); }},
        {"uv rect", [](Screen& s) { s.picture->set_uvRect({0.25f, 0.25f, 0.75f, 0.75f}); }},
        {"sprite border", [](Screen& s) { s.sliced->set_border({10, 2, 10, 2}); }},
        {"hollow sprite", [](Screen& s) { s.sliced->set_fillCenter(false); }},
        {"depth", [](Screen& s) { s.solid->set_depth(0); }},
        {"panel depth", [](Screen& s) { s.front->set_depth(-1); }},
        {"hidden", [](Screen& s) { s.solid->sceneObject()->SetActive(false); }},
        {"disabled", [](Screen& s) { s.picture->set_enabled(false); }},
        {"destroyed", [](Screen& s) { s.h.world().Destroy(s.solid->sceneObject()); }},
        {"added", [](Screen& s) { s.ui.Add<UISprite>("New", s.front->sceneObject(), 6, {100, -100, 0})->SetDimensions(40, 40); }},
        {"screen size", [](Screen& s) { s.h.world().screen().width = 600; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Screen s;
        // Held by value, so the second Render() cannot alter it. This call also supplies the
        // earlier frame that the partial redraw starts from.
        Image before = s.Render();
        change.apply(s);
        s.h.Step();
        const Image& after = s.Render();
        // Frames of different widths are unequal whatever was drawn, so the "screen size" row
        // skips this check and only has to match the fresh frame.
        if (after.width() == before.width()) {
            EXPECT_FALSE(SamePixels(after, before)) << "the change did not show";
        }
        EXPECT_TRUE(SamePixels(after, s.Fresh()));
    }
}

// Over several frames, so what is remembered of one partial redraw feeds the next.
TEST(RenderChanges, AnAnimatedScreenStaysExactFrameAfterFrame) {
    Screen s;
    s.Render();
    for (int frame = 1; frame <= 12; ++frame) {
        SCOPED_TRACE(frame);
        // The positions are fractional, -212.7 on frame 1 and -205.4 on frame 2, so the sprite
        // does not move by whole units.
        s.solid->sceneObject()->set_localPosition({-220.0f + 7.3f * float(frame), 80, 0});
        s.sliced->sceneObject()->set_localRotation(Quat::Euler({0, 0, 11.0f * float(frame)}));
        // The value runs from 0.05 to 0.6 and never reaches the end of the bar, so the bar changes
        // on every frame.
        s.progress->set_value(0.05f * float(frame));
        // The text changes on frames 4, 8 and 12, to 32%, 64% and 96%. On the others the label
        // stays the same while its neighbours move.
        if (frame % 4 == 0) s.label->set_text("Loading " + std::to_string(frame * 8) + "%");
        s.h.Step();
        // ASSERT stops at the first wrong frame, since later partial redraws start from that one
        // and would fail for the same reason.
        ASSERT_TRUE(SamePixels(s.Render(), s.Fresh()));
    }
}

TEST(RenderChanges, AFrameWithNothingChangedLeavesTheFramebufferAlone) {
    Screen s;
    DrawList list = DrawList::Build(s.h.world());
    Image target(640, 360);
    UIRenderer renderer;
    EXPECT_EQ(renderer.Render(list, target, {0, 0, 0, 1}).size(), 1u) << "the first frame is drawn whole";
    // Something written over the framebuffer stays: a still frame draws nothing at all.
    target.SetPixel(5, 5, 0x123456ff);
    s.h.Step(3);
    // The new list replaces the old one, so the renderer has to compare it with what it kept
    // itself from the last call.
    list = DrawList::Build(s.h.world());
    EXPECT_TRUE(renderer.Render(list, target, {0, 0, 0, 1}).empty());
    EXPECT_EQ(target.Pixel(5, 5), 0x123456ffu);

    // A change far from that pixel redraws only around itself.
    s.solid->set_color({0, 0, 1, 1});
    // No step is taken here: building the list is enough to pick up the new colour.
    list = DrawList::Build(s.h.world());
    const auto& changed = renderer.Render(list, target, {0, 0, 0, 1});
    ASSERT_EQ(changed.size(), 1u);
    // The limit is 28800 pixels, an eighth of the 640 by 360 target.
    EXPECT_LT(changed[0].area(), 640 * 360 / 8);
    EXPECT_EQ(target.Pixel(5, 5), 0x123456ffu);
    // A new background colour repaints everything.
    EXPECT_EQ(renderer.Render(list, target, {0.2f, 0, 0, 1}).size(), 1u);
    // The planted pixel is gone, which shows that the one rectangle returned reaches the far
    // corner too.
    EXPECT_NE(target.Pixel(5, 5), 0x123456ffu);
}
