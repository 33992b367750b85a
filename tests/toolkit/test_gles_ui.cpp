/*
 * Draws widget scenes through OpenGL ES and holds the result against the software renderer, then
 * counts the draw calls, uploads and buffer swaps that frames cost. The first two tests share the
 * headless context from Context(), make a target on it with Target(), and use a UIRenderer
 * directly. The window test builds its own context and target and lets the scene's UISystem draw
 * during Step. What a renderer and its target keep from the previous frame is what makes partial
 * redraws and idle frames possible, so the tests keep the same pair across frames.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/gles/GlesContext.h"
#include "engine/gles/GlesCounters.h"
#include "engine/window/Window.h"
#include "tests/support/PixelDifference.h"
#include "tests/toolkit/RenderTestScreen.h"
#include "toolkit/render/GlesDrawTarget.h"

using namespace prelude;
using namespace prelude::test;

// The display libraries keep one-time allocations until the process ends (see test_window).
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

// The static is initialised once, on first use, and serves the whole process. If that fails, the
// pointer stays null and is not tried again: the first caller records the error, and this and
// later calls throw.
GlesContext& Context() {
    static std::unique_ptr<GlesContext> context = [] {
        auto made = GlesContext::Headless();
        EXPECT_TRUE(made) << made.error().Text();
        return made ? std::move(*made) : nullptr;
    }();
    if (!context) throw std::runtime_error("no GLES context");
    return *context;
}

// Returns null when the target cannot be created, which callers assert against. A failed Resize
// records a test failure but still returns the target.
std::unique_ptr<GlesDrawTarget> Target(int width, int height) {
    auto target = GlesDrawTarget::Create(Context());
    EXPECT_TRUE(target) << target.error().Text();
    if (!target) return nullptr;
    auto resized = (*target)->Resize(width, height);
    EXPECT_TRUE(resized) << resized.error().Text();
    return std::move(*target);
}

// Renders the scene as it stands now and reads the whole frame back. Called again with the same
// renderer and target, it redraws only what differs from the last frame, and the image still shows
// everything.
Image Drawn(Screen& s, UIRenderer& renderer, GlesDrawTarget& target) {
    renderer.Render(DrawList::Build(s.h.world(), false), target, {0, 0, 0, 1});
    Image out;
    target.Read(out);
    return out;
}

struct Change {
    const char* name;
    std::function<void(Screen&)> apply;
};

}  // namespace

// Every kind of widget (pictures scaled and tinted, nine-slices, solid colours, text with colour
// runs) and the same after changes that move, rotate, fade or retexture them: through GLES the
// frame is the software frame to the eye (tests/support/PixelDifference.h says how near), and a
// partial redraw gives exactly what a whole one does.
TEST(GlesUI, DrawsTheFramesTheSoftwareRendererDraws) {
    // The first row changes nothing, so it checks the plain scene and a second draw with no
    // difference to find.
    const std::vector<Change> changes = {
        {"as built", [](Screen&) {}},
        {"rotate", [](Screen& s) { s.sliced->sceneObject()->set_localRotation(Quat::Euler({0, 0, 20})); }},
        {"scale a parent", [](Screen& s) { s.front->sceneObject()->set_localScale({0.9f, 0.9f, 1}); }},
        {"panel alpha", [](Screen& s) { s.front->set_alpha(0.5f); }},
        {"text", [](Screen& s) { s.label->set_text("Loading 正在加载 [ffcc00]47%[-]"); }},
        {"label effect", [](Screen& s) { s.label->set_effectStyle(UILabel::Effect::Outline); }},
        {"texture", [](Screen& s) { s.picture->set_mainTexture(Ramp(16, 16, 0xff00ff)); }},
        {"material tint", [](Screen& s) { s.material->set_color({1, 0.5f, 0.5f, 1}); }},
        {"uv rect", [](Screen& s) { s.picture->set_uvRect({0.25f, 0.25f, 0.75f, 0.75f}); }},
        {"hidden", [](Screen& s) { s.solid->sceneObject()->SetActive(false); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // A new screen for each row keeps the changes from adding up.
        Screen s;
        auto target = Target(640, 360);
        ASSERT_NE(target, nullptr);
        UIRenderer renderer;
        // This image is thrown away. The call is needed to give the renderer and target a previous
        // frame, so that the draw after the change is a partial one.
        Drawn(s, renderer, *target);
        change.apply(s);
        s.h.Step();
        const Image partly = Drawn(s, renderer, *target);
        const Image software = s.Fresh();
        // GLES and software rasterise differently, so this comparison has a tolerance. The one
        // below, between two GLES frames, allows none.
        const PixelDifference d = ComparePixels(software, partly, kGlesTolerance);
        EXPECT_TRUE(SameToTheEye(d, software)) << d;
        UIRenderer afresh;
        auto whole = Target(640, 360);
        EXPECT_EQ(ComparePixels(partly, Drawn(s, afresh, *whole), 0).overTolerance, 0) << "a partial redraw differs from a whole one";
    }
}

TEST(GlesUI, AStillScreenIssuesNoDrawCall) {
    Screen s;
    auto target = Target(640, 360);
    ASSERT_NE(target, nullptr);
    UIRenderer renderer;
    // The counters run on across tests in the same process, so only differences between two
    // readings mean anything.
    const std::uint64_t start = GlesCounters::drawCalls();
    Drawn(s, renderer, *target);
    const std::uint64_t firstFrame = GlesCounters::drawCalls() - start;
    EXPECT_GT(firstFrame, 0u);
    EXPECT_LT(firstFrame, 12u) << "quads of one texture and blend are drawn together";
    // Read after the first frame, when the scene's pictures and glyphs have been uploaded. The
    // last check expects the same total after a change of colour.
    const std::uint64_t uploads = target->textures().uploads() + target->glyphPages().uploads();
    for (int frame = 0; frame < 3; ++frame) {
        s.h.Step();
        const std::uint64_t before = GlesCounters::drawCalls();
        // An empty result means nothing was redrawn, and the unchanged counter confirms that no
        // draw call was issued for it.
        EXPECT_TRUE(renderer.Render(DrawList::Build(s.h.world(), false), *target, {0, 0, 0, 1}).empty());
        EXPECT_EQ(GlesCounters::drawCalls(), before);
    }
    s.solid->set_color({0.1f, 0.8f, 0.3f, 0.8f});
    s.h.Step();
    const std::uint64_t before = GlesCounters::drawCalls();
    EXPECT_FALSE(renderer.Render(DrawList::Build(s.h.world(), false), *target, {0, 0, 0, 1}).empty());
    EXPECT_GT(GlesCounters::drawCalls(), before);
    EXPECT_EQ(target->textures().uploads() + target->glyphPages().uploads(), uploads) << "nothing new to upload for a colour";
}

// In a window (a desktop, or CI under Xvfb): the first frame is presented, a still screen neither
// draws nor swaps, and a change is drawn and presented once.
TEST(GlesUI, AWindowPresentsOnlyFramesThatChanged) {
    if (!Window::DisplayAvailable()) GTEST_SKIP() << "no display";
    Screen s;
    Window window;
    ASSERT_TRUE(window.Open(640, 360, "Prelude GLES test", WindowGraphics::Gles));
    // The window needs a context of its own, and the target is created on that one, not on the
    // shared headless context.
    auto madeContext = GlesContext::ForWindow(window);
    ASSERT_TRUE(madeContext) << madeContext.error().Text();
    auto context = std::move(*madeContext);
    auto madeTarget = GlesDrawTarget::Create(*context);
    ASSERT_TRUE(madeTarget) << madeTarget.error().Text();
    auto target = std::move(*madeTarget);
    auto resized = target->Resize(640, 360);
    ASSERT_TRUE(resized) << resized.error().Text();
    // The screen's UI system, made headless, gives way to one that shows the window.
    s.h.world().Destroy(UISystem::Find(s.h.world())->sceneObject());
    // A frame runs between removing the old system and installing the new one.
    s.h.Step();
    UISystem& ui = UISystem::Install(s.h.world(), {.window = &window, .gles = target.get()});
    // Read before the new system's first frame, so the later checks count from here: one swap for
    // the first frame, still one after five idle frames, and two once the colour has changed.
    const std::uint64_t swaps = GlesCounters::swaps();
    s.h.Step();
    EXPECT_EQ(GlesCounters::swaps(), swaps + 1);
    const std::uint64_t draws = GlesCounters::drawCalls();
    for (int frame = 0; frame < 5; ++frame) s.h.Step();
    EXPECT_EQ(GlesCounters::swaps(), swaps + 1) << "a still screen is not presented";
    EXPECT_EQ(GlesCounters::drawCalls(), draws) << "a still screen is not drawn";
    s.solid->set_color({0.1f, 0.8f, 0.3f, 0.8f});
    s.h.Step();
    EXPECT_EQ(GlesCounters::swaps(), swaps + 2);
    const Image software = s.Fresh();
    // The frame is also compared with the software one, so a swap that presented the wrong picture
    // would not pass.
    const PixelDifference d = ComparePixels(software, ui.Render(), kGlesTolerance);
    EXPECT_TRUE(SameToTheEye(d, software)) << d;
}
