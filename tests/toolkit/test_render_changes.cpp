/*
 * Checks that repainting just the changed parts of a screen gives, byte for byte, the frame that
 * painting all of it would give. Render goes through the world's UISystem, which carries on from
 * its previous frame, while Fresh paints the same state with a new renderer into an empty image.
 * The tests alter a widget, panel or material, step the harness and compare the two. The last test
 * drives a UIRenderer directly, to look at the rectangles it reports and at pixels it must leave
 * alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/harness/Harness.h"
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

namespace {

// A picture with a soft alpha ramp, so blending and sampling both show in the pixels.
std::shared_ptr<Texture> Ramp(int w, int h, std::uint32_t rgb) {
    Image image(w, h);
    // The colour fills the upper 24 bits and alpha the lowest byte, rising from 128 at the left
    // edge to 255 at the right: with w = 32, x = 31 gives 128 + 31 * 127 / 31 = 255. The max keeps
    // a picture one pixel wide from dividing by zero.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, rgb << 8 | std::uint32_t(128 + (x * 127) / std::max(1, w - 1)));
    return Texture::FromImage(std::move(image));
}

// The colour is given as RRGGBBAA, so it is opaque just when its last byte is ff.
std::shared_ptr<Texture> Opaque(int w, int h, std::uint32_t rgba) { return Texture::FromImage(Image(w, h, rgba)); }

// A small screen with one widget of every kind, some overlapping, in two panels.
struct Screen {
    Harness h;
    UITestScene ui{h.world(), 640, 360};
    UIPanel* front = nullptr;
    UITexture* background = nullptr;
    UITexture* picture = nullptr;
    UISprite* solid = nullptr;
    UISprite* sliced = nullptr;
    UISprite* bar = nullptr;
    UIProgressBar* progress = nullptr;
    UILabel* label = nullptr;
    // Kept here as well as given to the picture, so a test can tint it later and check that the
    // picture is redrawn though no setter of the widget was called.
    std::shared_ptr<Material> material = Material::Create(Ramp(32, 32, 0x40c0ff), {1, 1, 1, 1});

    Screen() {
        auto* back = ui.Add<UIPanel>("Back");
        background = ui.Add<UITexture>("Background", back->sceneObject());
        background->set_mainTexture(Opaque(1280, 720, 0x203040ff));
        background->SetDimensions(1280, 720);
        front = ui.Add<UIPanel>("Front", nullptr, 1);
        picture = ui.Add<UITexture>("Picture", front->sceneObject(), 1, {-300, 120, 0});
        picture->set_material(material);
        picture->SetDimensions(160, 120);
        solid = ui.Add<UISprite>("Solid", front->sceneObject(), 2, {-220, 80, 0});
        // Translucent and laid over the picture's lower right corner, so a wrong drawing order or
        // a stale background shows in the blended pixels.
        solid->set_color({0.9f, 0.2f, 0.1f, 0.6f});
        solid->SetDimensions(120, 90);
        sliced = ui.Add<UISprite>("Sliced", front->sceneObject(), 3, {200, 100, 0});
        sliced->set_texture(Ramp(24, 24, 0xffe080));
        sliced->set_type(UISprite::Type::Sliced);
        // Leaves a 12×12 centre of the 24×24 ramp to fill the middle of the widget.
        sliced->set_border({6, 6, 6, 6});
        sliced->SetDimensions(200, 140);
        bar = ui.Add<UISprite>("Bar", front->sceneObject(), 4, {0, -200, 0});
        bar->set_texture(Ramp(40, 22, 0x80ff80));
        bar->SetDimensions(900, 30);
        progress = bar->sceneObject()->AddComponent<UIProgressBar>();
        // The sprite on the progress bar's own object is its foreground, so changing the value
        // alters how much of that sprite is drawn.
        progress->foregroundWidget = bar;
        progress->set_value(0.3f);
        label = ui.Add<UILabel>("Label", front->sceneObject(), 5, {0, -40, 0});
        label->set_text("Loading 正在加载 [ffcc00]12%[-]");
        label->set_fontSize(28);
        label->set_overflowMethod(UILabel::Overflow::ResizeFreely);
        h.Step();
    }

    const Image& Render() { return UISystem::Find(h.world())->Render(); }

    // What drawing the present state from nothing gives.
    Image Fresh() {
        DrawList list = DrawList::Build(h.world(), false);
        // Sized from the screen as it is now, since one of the changes below alters its width.
        Image target(h.world().screen().width, h.world().screen().height);
        // A new renderer remembers no earlier frame, so it has to draw the whole list.
        UIRenderer renderer;
        // This background has to be the one UISystem paints with, or the two frames could differ
        // with no fault in the redraw.
        renderer.Render(list, target, {0, 0, 0, 1});
        return target;
    }
};

bool SamePixels(const Image& a, const Image& b) {
    // The sizes are compared first because memcmp reads a's byte count from both images. There is
    // no tolerance: one differing bit fails the comparison.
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
        // A new screen for each change, so that changes do not add up and a failure points to the
        // one named in the trace.
        Screen s;
        // A copy, not a reference: the old pixels are still needed after the next Render, which
        // may paint into the same image.
        Image before = s.Render();
        change.apply(s);
        s.h.Step();
        const Image& after = s.Render();
        // With another screen width the images differ by size alone, so the comparison would say
        // nothing about the change.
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
        // Steps of 7.3 units put the edges at fractions of a pixel, where a rectangle rounded too
        // tightly would leave traces of the previous frame.
        s.solid->sceneObject()->set_localPosition({-220.0f + 7.3f * float(frame), 80, 0});
        s.sliced->sceneObject()->set_localRotation(Quat::Euler({0, 0, 11.0f * float(frame)}));
        s.progress->set_value(0.05f * float(frame));
        // The text changes in frames 4, 8 and 12, so in the others the label must survive the
        // redraws going on elsewhere.
        if (frame % 4 == 0) s.label->set_text("Loading " + std::to_string(frame * 8) + "%");
        s.h.Step();
        // Stops at the first wrong frame, as later ones are built upon it.
        ASSERT_TRUE(SamePixels(s.Render(), s.Fresh()));
    }
}

TEST(RenderChanges, AFrameWithNothingChangedLeavesTheFramebufferAlone) {
    Screen s;
    DrawList list = DrawList::Build(s.h.world());
    Image target(640, 360);
    // The renderer repaints differences from what it drew last, so it must be given the same
    // target each time.
    UIRenderer renderer;
    EXPECT_EQ(renderer.Render(list, target, {0, 0, 0, 1}).size(), 1u) << "the first frame is drawn whole";
    // Something written over the framebuffer stays: a still frame draws nothing at all.
    target.SetPixel(5, 5, 0x123456ff);
    s.h.Step(3);
    list = DrawList::Build(s.h.world());
    EXPECT_TRUE(renderer.Render(list, target, {0, 0, 0, 1}).empty());
    EXPECT_EQ(target.Pixel(5, 5), 0x123456ffu);

    // A change far from that pixel redraws only around itself.
    s.solid->set_color({0, 0, 1, 1});
    // Built without a Step in between: the list takes up the new colour directly from the widget.
    list = DrawList::Build(s.h.world());
    const auto& changed = renderer.Render(list, target, {0, 0, 0, 1});
    ASSERT_EQ(changed.size(), 1u);
    // The limit is 28,800 pixels, an eighth of the frame.
    EXPECT_LT(changed[0].area(), 640 * 360 / 8);
    EXPECT_EQ(target.Pixel(5, 5), 0x123456ffu);
    // A new background colour repaints everything.
    EXPECT_EQ(renderer.Render(list, target, {0.2f, 0, 0, 1}).size(), 1u);
    // The draw list is the one from the previous call, so the background colour alone brings about
    // this repaint.
    EXPECT_NE(target.Pixel(5, 5), 0x123456ffu);
}
