/*
 * Renders a night stage seen by a camera with bloom, under a UI with particles, and checks the
 * resulting pixels. The tests share one scene setup, stepped until the sparks are running, and
 * sample frames before and after a change such as switching off the bloom or tinting the stage.
 * The last tests drive the UI renderer themselves, to check that it redraws just what changed and
 * still ends with the same picture as a full redraw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/image/Png.h"
#include "engine/render/BloomShader.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleRenderer.h"
#include "engine/render/StageShaders.h"
#include "framework/stage/BloomEffect.h"
#include "framework/stage/TStageColor.h"
#include "framework/stage/UIEffectRenderQueue.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude::test {
namespace {

std::shared_ptr<Texture> Flat(std::uint32_t rgba) { return Texture::FromImage(Image(2, 2, rgba)); }

// Night sky: dark blue at the top to violet at the horizon.
std::shared_ptr<Texture> Sky() {
    // Runs from (0.08, 0.08, 0.25) in row 0 to about (0.21, 0.08, 0.44) in row 63. The channels
    // stay well below the bloom threshold of 1, which the tests rely on for a sky that does not
    // glow.
    Image sky(1, 64);
    for (int y = 0; y < 64; ++y) sky.SetPixel(0, y, PackColor({0.08f + 0.002f * y, 0.08f, 0.25f + 0.003f * y, 1}));
    return Texture::FromImage(std::move(sky));
}

// A disc with a soft rim.
std::shared_ptr<Texture> Disc() {
    Image disc(64, 64, 0xffffff00);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Alpha is full up to 0.875 of the radius, where (1 - 0.875) * 8 = 1, and falls to 0
            // at the edge. The colour stays white, so alpha alone shapes the disc.
            const float d = std::hypot(x - 31.5f, y - 31.5f) / 32;
            disc.SetPixel(x, y, 0xffffff00u | std::uint32_t(std::lround(std::clamp((1 - d) * 8, 0.0f, 1.0f) * 255)));
        }
    return Texture::FromImage(std::move(disc));
}

// A stage under a UI on a 1280 × 720 screen (one world unit, and one UI unit, a pixel; (0, 0) at
// the centre): a lit sky and houses, an unlit moon and windows brighter than white, a bloom on
// the camera; in the UI a button, a cover partly over it, and sparks kept between the two.
struct NightScene {
    Harness h;
    UITestScene ui{h.world()};
    Camera* camera = h.world().CreateObject("Stage Camera")->AddComponent<Camera>();
    BloomEffect* bloom = camera->sceneObject()->AddComponent<BloomEffect>();
    SpriteRenderer* sky = Sprite("Sky", Sky(), {1280, 720}, {0, 0}, {1, 1, 1, 1}, true);
    SpriteRenderer* moon = Sprite("Moon", Disc(), {120, 120}, {380, 200}, {2.5f, 2.5f, 2.2f, 1}, false);
    UIPanel* panel = ui.Add<UIPanel>("Panel");
    UITexture* button = ui.Add<UITexture>("Button", panel->sceneObject(), 0, {0, -250, 0});
    UITexture* cover = ui.Add<UITexture>("Cover", panel->sceneObject(), 1, {150, -250, 0});
    SceneObject* sparksObject = h.world().CreateObject("Sparks", panel->sceneObject());
    ParticleRenderer* sparks = sparksObject->AddComponent<ParticleRenderer>();

    NightScene() {
        // Half the visible height: 2 * 360 units over 720 pixels gives one unit per pixel.
        camera->orthographicSize = 360;
        bloom->bloomShader = BloomShader();
        bloom->threshold = 1;
        bloom->softThreshold = 0.5f;
        for (int i = 0; i < 4; ++i) {
            // The columns stand at -500, -240, 20 and 280. The first window is centred on (-530,
            // -260), which is pixel (110, 620); the bloom test measures from there.
            const float x = -500 + 260 * float(i);
            Sprite("House", Flat(0x303040ff), {180, 160 + 40 * float(i % 2)}, {x, -280}, {1, 1, 1, 1}, true);
            Sprite("Window", Flat(0xffffffff), {30, 40}, {x - 30, -260}, {2, 1.6f, 0.6f, 1}, false);
        }
        button->set_mainTexture(Flat(0x2060c0ff));
        button->SetDimensions(300, 90);
        cover->set_mainTexture(Flat(0xe0e0e0ff));
        cover->SetDimensions(80, 120);
        sparksObject->set_localPosition({-60, -250, 0});
        // Warm sparks over the button's width (the other settings as they come).
        sparks->rate = 120;
        sparks->emitBox = {300, 60};
        sparks->startColor = {1, 0.9f, 0.4f, 1};
        sparks->seed = 7;
        // Puts the sparks on the button's queue. The cover has another texture and so a later draw
        // call, which keeps it above them.
        auto* follow = sparksObject->AddComponent<UIEffectRenderQueue>();
        follow->targetWidget = button;
        h.Step(40);
    }

    SpriteRenderer* Sprite(const char* name, std::shared_ptr<Texture> texture, Vec2 size, Vec2 at, Color color, bool lit) {
        SceneObject* o = h.world().CreateObject(name);
        o->set_localPosition({at.x, at.y, 0});
        auto* s = o->AddComponent<SpriteRenderer>();
        s->set_sprite(std::move(texture));
        s->set_size(size);
        s->set_color(color);
        s->set_material(Material::Create(nullptr));
        if (lit) s->material()->set_shader(StageLitShader());
        return s;
    }

    // Asks for a new render on each call, so a sample taken after a change shows it. At() returns
    // its colour by value, which can be kept for a later comparison.
    const Image& Frame() { return UISystem::Find(h.world())->Render(); }
    Color At(int x, int y) { return UnpackColor(Frame().Pixel(x, y)); }

    // Leaves a picture for people to look at, beside the build.
    void Keep(const std::string& name) {
        const char* binary = std::getenv("PRELUDE_BINARY_DIR");
        if (!binary) return;
        const auto folder = std::filesystem::path(binary) / "stage-screenshots";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(WritePng(folder / (name + ".png"), Frame()));
    }
};

// The moon stands at (380, 200): pixels (1020, 160), radius 60.
constexpr int kMoonX = 1020, kMoonY = 160;

TEST(StageScreen, TheMoonAndTheWindowsBloomAndTheSkyDoesNot) {
    NightScene s;
    s.Keep("stage-bloom");
    const Color centre = s.At(kMoonX, kMoonY);
    EXPECT_GT(centre.r, 0.98f);
    // The first sample is 15 pixels past the moon's radius of 60, and pixel 10 lies left of the
    // first house, which begins at 50, so both are sky. They must be taken before the bloom goes
    // off.
    const Color halo = s.At(kMoonX + 75, kMoonY), window = s.At(110 - 100, 620);  // beside the moon; beside a window
    const Color farSky = s.At(640, 40);
    s.bloom->set_enabled(false);
    s.Keep("stage-no-bloom");
    EXPECT_GT(halo.r, s.At(kMoonX + 75, kMoonY).r + 0.05f) << "the moon glows beyond its rim";
    EXPECT_GE(window.r, s.At(110 - 100, 620).r);
    EXPECT_NEAR(farSky.b, s.At(640, 40).b, 2 / 255.0f) << "far from bright parts the sky stays as it is";
}

TEST(StageScreen, DebugShowsOnlyTheBrightParts) {
    NightScene s;
    s.bloom->debug = true;
    s.Keep("stage-bloom-debug");
    EXPECT_GT(s.At(kMoonX, kMoonY).r, 0.5f);
    EXPECT_EQ(s.Frame().Pixel(640, 40), 0x000000ffu) << "the sky is below the threshold";
    EXPECT_EQ(s.Frame().Pixel(40, 300), 0x000000ffu);
}

TEST(StageScreen, TheStageColoursTintTheLitSpritesAndNotTheEmissiveOnes) {
    NightScene s;
    // Without bloom the pixels hold just the shaded sprites, so the products below can be checked
    // to about one colour step.
    s.bloom->set_enabled(false);
    const Color sky = s.At(640, 40), moon = s.At(kMoonX, kMoonY);
    TStageColor::ControlToken dusk{{1, 0.6f, 0.5f, 1}, {1, 0.9f, 0.8f, 1}};
    TStageColor::current().RegisterToken(&dusk);
    s.Keep("stage-tinted");
    const Color tinted = s.At(640, 40);
    EXPECT_NEAR(tinted.r, sky.r, 1.5f / 255);
    // Both stage colours multiply a lit sprite: green is scaled by 0.6 * 0.9 = 0.54 and blue by
    // 0.5 * 0.8 = 0.4, while red is 1 in both and stays.
    EXPECT_NEAR(tinted.g, sky.g * 0.6f * 0.9f, 1.5f / 255);
    EXPECT_NEAR(tinted.b, sky.b * 0.5f * 0.8f, 1.5f / 255);
    EXPECT_EQ(s.At(kMoonX, kMoonY), moon);
    TStageColor::current().UnregisterToken(&dusk);
    EXPECT_EQ(s.At(640, 40), sky);
}

TEST(StageScreen, TheSparksStayAboveTheButtonAndBelowTheCover) {
    NightScene s;
    s.Keep("stage-effect-above-widget");
    ASSERT_GT(s.sparks->particleCount(), 50);
    // The button spans pixels 490..790 × 565..655, the cover 750..830 × 550..670.
    const Image& frame = s.Frame();
    int sparked = 0;
    // Keeps 5 pixels inside the button and stops short of the cover's left edge at 750, so another
    // colour here comes from a spark.
    for (int y = 570; y < 650; ++y)
        for (int x = 495; x < 745; ++x) sparked += frame.Pixel(x, y) != 0x2060c0ffu;
    EXPECT_GT(sparked, 500) << "sparks are drawn over the button";
    for (int y = 555; y < 665; ++y)
        for (int x = 752; x < 828; ++x) ASSERT_EQ(frame.Pixel(x, y), 0xe0e0e0ffu) << x << "," << y;
}

// What the UI's renderer redraws, frame by frame, as the UI system does it.
struct Redraws {
    // The renderer and framebuffer live on between calls to Next(), so a call can redraw relative
    // to the frame before it.
    NightScene& s;
    UIRenderer renderer;
    Image framebuffer{1280, 720};

    const std::vector<PixelRect>& Next() {
        const DrawList list = DrawList::Build(s.h.world());
        // Sprites under a UI root are left out because the draw list already has them; otherwise
        // the sparks would be drawn on the stage too.
        s.camera->Render(1280, 720, [](const Renderer& r) { return !UIRoot::Find(r.sceneObject()); });
        // The output version lets the renderer tell whether the camera's image has changed, so a
        // still stage needs no redraw.
        const std::vector<UIRenderer::Underlay> under{
            {&s.camera->output()->image(), s.camera->PixelRectOn(1280, 720), s.camera->outputVersion()}};
        return renderer.Render(list, framebuffer, {0, 0, 0, 1}, under);
    }
};

TEST(StageScreen, AStillStageRedrawsNothingAndAMovingOneOnlyItsCamerasRectangle) {
    NightScene s;
    s.sparks->set_enabled(false);  // nothing moves in the UI
    s.camera->viewportSize = {0.25f, 0.25f};  // the bottom-left 320 × 180
    Redraws r{s};
    // The first call draws the whole frame, the state the next ones are measured against.
    r.Next();
    EXPECT_TRUE(r.Next().empty());
    EXPECT_TRUE(r.Next().empty());
    s.moon->sceneObject()->set_localPosition({0, 0, 0});
    // The moon covers just part of the view, yet the camera's whole rectangle is redrawn: a
    // quarter of the width and height at the bottom left, x 0 to 320 and y 540 to 720.
    EXPECT_EQ(r.Next(), (std::vector<PixelRect>{{0, 540, 320, 720}}));
    EXPECT_TRUE(r.Next().empty());
}

TEST(StageScreen, LiveSparksRedrawOnlyAroundThemselves) {
    NightScene s;
    Redraws r{s};
    r.Next();
    s.h.Step();
    long long area = 0;
    for (const PixelRect& rect : r.Next()) {
        area += rect.area();
        EXPECT_GT(rect.y1, 450);  // the sparks rise from the button, in the bottom third
    }
    EXPECT_GT(area, 0);
    EXPECT_LT(area, 1280LL * 720 / 4);
}

TEST(StageScreen, RedrawingAroundTheSparksGivesTheFrameDrawnFromNothing) {
    NightScene s;
    Redraws r{s};
    for (int frame = 0; frame < 6; ++frame) {
        s.h.Step();
        // Moving the moon midway mixes a change beneath the UI with the sparks' own redraws.
        if (frame == 3) s.moon->sceneObject()->set_localPosition({300, 150, 0});
        r.Next();
    }
    // With no step in between, the new renderer sees the same world but has no earlier frame to
    // build on, so a stale pixel in r shows up as a byte difference.
    Redraws fresh{s};
    fresh.Next();
    EXPECT_EQ(std::memcmp(r.framebuffer.data(), fresh.framebuffer.data(), r.framebuffer.byteSize()), 0);
}

}  // namespace
}  // namespace prelude::test
