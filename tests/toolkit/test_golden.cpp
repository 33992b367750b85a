/*
 * Draws a small fixed scene and compares the frame with a stored PNG, within a tolerance. Draw
 * builds the whole scene anew on each call, Compare measures how far two frames differ and Close
 * decides whether that is acceptable. With PRELUDE_UPDATE_GOLDEN set to 1 the test stores its
 * frame as the new reference instead of comparing. Otherwise it also draws a shifted title, to
 * prove that the tolerance still notices a small move.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/image/Png.h"
#include "tests/harness/Harness.h"
#include "tests/support/TempDir.h"
#include "toolkit/Registration.h"
#include "toolkit/UISystem.h"

using namespace prelude;

namespace {

// A panel with a picture, a label with colour markup in three scripts and a progress bar, on a
// 480×270 screen drawn at one pixel per UI unit.
const char* kScene = R"({"objects": [
  {"name": "UI Root", "components": [{"type": "UIRoot", "manualHeight": 270}], "children": [
    {"name": "Panel", "components": [{"type": "UIPanel", "depth": 1}], "children": [
      {"name": "Picture", "components": [{"type": "UITexture", "mainTexture": "UI/gradient", "width": 440, "height": 230}]},
      {"name": "Frame", "components": [{"type": "UISprite", "texture": "UI/frame", "spriteType": "Sliced", "border": [6, 6, 6, 6],
                                        "fillCenter": false, "width": 420, "height": 210, "depth": 1}]},
      {"name": "Title", "position": [0, 50], "components": [{"type": "UILabel", "fontSize": 22, "width": 400, "height": 60,
         "depth": 2, "effectStyle": "Shadow", "text": "Loading [ffcc33]资源[-] 리소스\n[66ccff]50%[-] done"}]},
      {"name": "Bar", "position": [0, -60], "components": [{"type": "UIProgressBar", "value": 0.6,
         "foregroundWidget": {"ref": "UI Root/Panel/Bar/Fill"}}], "children": [
        {"name": "Track", "components": [{"type": "UISprite", "width": 300, "height": 16, "color": "#1a1a1aff", "depth": 3}]},
        {"name": "Fill", "components": [{"type": "UISprite", "width": 300, "height": 16, "color": "#3cc85aff", "depth": 4}]}]}]}]}]})";

// The channels reach at most 82, 86 and 183 at x or y = 31, so none spills into its neighbour's
// byte. Differing slopes across and down make a flipped or shifted picture visible.
Image Gradient() {
    Image g(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            g.SetPixel(x, y, std::uint32_t(20 + x * 2) << 24 | std::uint32_t(24 + y * 2) << 16 | std::uint32_t(90 + x * 3) << 8 | 0xffu);
    return g;
}

// An opaque band three pixels wide (0 to 2 and 13 to 15) around a clear middle. It lies within the
// 6-pixel border that the scene's sliced sprite uses.
Image Frame() {
    Image f(16, 16, 0x00000000);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (x < 3 || y < 3 || x > 12 || y > 12) f.SetPixel(x, y, 0xf0f0f0ffu);
    return f;
}

// The pictures and the scene file must be in the package before LoadScene asks for them. The image
// is returned by value, as the harness and its world end with this function.
Image Draw(Vec3 titleShift = {}) {
    test::Harness h;
    RegisterToolkitComponents();
    h.world().screen().width = 480;
    h.world().screen().height = 270;
    WritePng(h.packagePath() / "resources/UI/gradient.png", Gradient());
    WritePng(h.packagePath() / "resources/UI/frame.png", Frame());
    h.WritePackageFile("scenes/main.json", kScene);
    EXPECT_TRUE(h.world().LoadScene("main"));
    auto& ui = UISystem::Install(h.world());
    h.Step();
    // Moves only the title, after the frame step and just before rendering.
    if (titleShift != Vec3{}) {
        SceneObject* title = h.world().FindObject("UI Root/Panel/Title");
        title->set_localPosition(title->localPosition() + titleShift);
    }
    return ui.Render();
}

// Share of pixels that differ by more than a faint edge would (fonts may hint a little
// differently from one FreeType release to the next), and the mean difference.
struct Difference {
    double strongShare = 0, mean = 0;
};

// Walks the size of a and reads b at the same coordinates, so both images must be equally large.
// Alpha is left out: only the first three bytes of each pixel count.
Difference Compare(const Image& a, const Image& b) {
    Difference d;
    long strong = 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const std::uint8_t *p = a.At(x, y), *q = b.At(x, y);
            int worst = 0;
            for (int k = 0; k < 3; ++k) {
                int diff = std::abs(int(p[k]) - int(q[k]));
                worst = std::max(worst, diff);
                sum += diff;
            }
            // A pixel is strong when its worst channel is off by more than 48, so one wrong
            // channel is enough.
            strong += worst > 48;
        }
    double pixels = double(a.width()) * a.height();
    d.strongShare = strong / pixels;
    d.mean = sum / (pixels * 3);
    return d;
}

// Both limits must hold. Of the 480 × 270 = 129,600 pixels at most 648 may differ strongly, while
// the mean also catches a faint change spread over the whole frame.
bool Close(const Difference& d) { return d.strongShare <= 0.005 && d.mean <= 1.5; }

}  // namespace

TEST(Golden, APanelWithTextureMarkupLabelAndProgressBar) {
    const auto golden = test::SourcePath("tests/toolkit/golden/panel.png");
    Image frame = Draw();
    if (const char* update = std::getenv("PRELUDE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        ASSERT_TRUE(WritePng(golden, frame));
        GTEST_SKIP() << "golden image rewritten: " << golden;
    }
    auto expected = ReadPng(golden);
    ASSERT_TRUE(expected) << "missing " << golden << " (run with PRELUDE_UPDATE_GOLDEN=1 to make it)";
    // The sizes are checked fatally because Compare relies on them being equal.
    ASSERT_EQ(expected->width(), frame.width());
    ASSERT_EQ(expected->height(), frame.height());
    Difference d = Compare(frame, *expected);
    // On a mismatch the drawn frame is kept as a PNG to look at. The failure is not fatal, so the
    // tolerance check below still runs.
    if (!Close(d)) {
        const char* bin = std::getenv("PRELUDE_BINARY_DIR");
        auto actual = std::filesystem::path(bin ? bin : ".") / "golden-actual" / "panel.png";
        WritePng(actual, frame);
        ADD_FAILURE() << "the frame differs from " << golden << ": " << d.strongShare * 100 << "% of pixels, mean " << d.mean
                      << "; it was written to " << actual;
    }
    // The tolerance still sees a label drawn three pixels off.
    EXPECT_FALSE(Close(Compare(Draw({3, 0, 0}), *expected)));
}
