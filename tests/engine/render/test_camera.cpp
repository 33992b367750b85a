/*
 * Renders small stages through a Camera and reads single pixels back from its output; it also
 * checks when a render is skipped and which cameras are listed as enabled. One world unit is one
 * pixel, so positions convert by hand: the world's origin is the middle of the screen, and world y
 * runs up while pixel y runs down. Render returns whether it drew, and an unchanged stage is not
 * drawn again. Pixel values read as 0xRRGGBBAA.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/StageShaders.h"
#include "tests/harness/Harness.h"

namespace prelude {
namespace {

// Passes the picture on and remembers the centre pixel it was given.
struct Probe : ImageEffect {
    Color seen;
    int runs = 0;
    void OnRenderImage(const RenderTexture& source, RenderTexture& destination) override {
        seen = source.GetPixel(source.width() / 2, source.height() / 2);
        ++runs;
        // An effect has to fill its destination itself; without this blit the picture would not be
        // passed on.
        Graphics::Blit(source, destination);
    }
    std::uint64_t settingsKey() const override { return 0; }
};

// A 200 × 200 screen and a camera seeing 200 world units top to bottom: one unit a pixel.
class CameraTest : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers of camera and sprite below create their objects
    // in its world.
    test::Harness h;
    Camera* camera = h.world().CreateObject("Camera")->AddComponent<Camera>();
    SpriteRenderer* sprite = AddSprite({1, 1, 1, 1});

    void SetUp() override {
        // Half the visible height, so 100 shows 200 units on 200 pixels.
        camera->orthographicSize = 100;
        camera->backgroundColor = {0, 0, 1, 1};
    }

    SpriteRenderer* AddSprite(Color color) {
        auto* s = h.world().CreateObject("Sprite")->AddComponent<SpriteRenderer>();
        // White, so that a pixel of the stretched sprite shows the tint, material and light alone.
        s->set_sprite(Texture::FromImage(Image(2, 2, 0xffffffff)));
        s->set_size({100, 100});
        s->set_color(color);
        return s;
    }
    // Reads the last output and does not render, so a test calls Render first.
    std::uint32_t Pixel(int x, int y) { return camera->output()->image().Pixel(x, y); }
};

TEST_F(CameraTest, DrawsTheStageAroundItsPositionOverItsBackground) {
    sprite->sceneObject()->set_localPosition({-40, 30, 0});  // left of and above the centre
    ASSERT_TRUE(camera->Render(200, 200));
    // The centre lands at x = 100 − 40 = 60 and y = 100 − 30 = 70, and the sprite reaches 50 to
    // each side.
    EXPECT_EQ(Pixel(11, 21), 0xffffffffu);   // the sprite spans x 10..110, y 20..120
    EXPECT_EQ(Pixel(109, 119), 0xffffffffu);
    EXPECT_EQ(Pixel(111, 100), 0x0000ffffu);
    EXPECT_EQ(Pixel(50, 121), 0x0000ffffu);
    camera->sceneObject()->set_localPosition({-40, 30, 0});  // now centred on it
    ASSERT_TRUE(camera->Render(200, 200));
    // The sprite is now in the middle of the screen and spans 50 to 150 both ways.
    EXPECT_EQ(Pixel(51, 51), 0xffffffffu);
    EXPECT_EQ(Pixel(49, 100), 0x0000ffffu);
}

TEST_F(CameraTest, AStillStageIsNotDrawnAgain) {
    ASSERT_TRUE(camera->Render(200, 200));
    const auto version = camera->outputVersion();
    EXPECT_FALSE(camera->Render(200, 200));
    EXPECT_EQ(camera->outputVersion(), version);
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The changes pile up, so their order counts: the tint row needs the material set by the row
    // before it. The global colour has to cause a redraw even though no shader was set on that
    // material.
    const std::vector<Change> changes{
        {"moved", [&] { sprite->sceneObject()->set_localPosition({5, 0, 0}); }},
        {"recoloured", [&] { sprite->set_color({1, 0, 0, 1}); }},
        {"material", [&] { sprite->set_material(Material::Create(nullptr, {0.5f, 0.5f, 0.5f, 1})); }},
        {"material tint", [&] { sprite->material()->set_color({0.25f, 0.5f, 0.5f, 1}); }},
        {"global colour", [&] { Shader::SetGlobalColor(Shader::PropertyToID("_g_Stage_Light_Color"), {1, 0, 0, 1}); }},
        {"camera moved", [&] { camera->sceneObject()->set_localPosition({0, 3, 0}); }},
        {"background", [&] { camera->backgroundColor = {0, 1, 0, 1}; }},
        {"new renderer", [&] { AddSprite({0, 1, 0, 1}); }},
        {"renderer disabled", [&] { sprite->set_enabled(false); }},
    };
    // The first render must draw and the second must not. That catches a change that goes
    // unnoticed as well as one that leaves the stage marked as changed for good.
    for (const Change& c : changes) {
        c.apply();
        EXPECT_TRUE(camera->Render(200, 200)) << c.what;
        EXPECT_FALSE(camera->Render(200, 200)) << c.what;
    }
    EXPECT_TRUE(camera->Render(300, 200)) << "screen size";
}

TEST_F(CameraTest, StageLitSpritesTakeTheKeyLightTimesTheEnvironmentColour) {
    sprite->set_material(Material::Create(nullptr));
    sprite->material()->set_shader(StageLitShader());
    Shader::SetGlobalColor(Shader::PropertyToID("_g_Stage_Light_Color"), {1, 0.5f, 1, 1});
    Shader::SetGlobalColor(Shader::PropertyToID("_g_Stage_Env_Color"), {0.5f, 1, 1, 1});
    camera->Render(200, 200);
    // The white sprite is multiplied by both colours: red 1 · 0.5 and green 0.5 · 1 each give
    // 0x80, and blue stays full.
    EXPECT_EQ(Pixel(100, 100), 0x8080ffffu);
    // Another sprite without the shader is unlit.
    sprite->set_material(nullptr);
    camera->Render(200, 200);
    EXPECT_EQ(Pixel(100, 100), 0xffffffffu);
}

TEST_F(CameraTest, WithHdrTheEffectsSeeWhatIsBrighterThanWhite) {
    sprite->set_color({3, 2, 0.5f, 1});
    auto* probe = camera->sceneObject()->AddComponent<Probe>();
    camera->Render(200, 200);
    EXPECT_EQ(probe->seen, (Color{3, 2, 0.5f, 1}));
    camera->allowHDR = false;
    camera->Render(200, 200);
    // Without HDR the effect gets 8-bit values: 3 is cut to 1, and 0.5 is stored as 128 of 255,
    // which is not exactly a half.
    EXPECT_NEAR(probe->seen.r, 1, 1e-6);
    EXPECT_NEAR(probe->seen.b, 128 / 255.0f, 1e-6);
    // Switching allowHDR must cause a redraw by itself; a skipped second render would leave this
    // at 1.
    EXPECT_EQ(probe->runs, 2);
    // Temporary pictures taken for the effects have to be given back by the end of a render.
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
}

TEST_F(CameraTest, TheStageFilterDecidesWhichRenderersAreDrawn) {
    // Compares addresses, so exactly this sprite is left out and the blue background shows.
    camera->Render(200, 200, [&](const Renderer& r) { return &r != sprite; });
    EXPECT_EQ(Pixel(100, 100), 0x0000ffffu);
}

TEST_F(CameraTest, AHalfTransparentSpriteBlendsOverTheBackground) {
    sprite->set_color({1, 0, 0, 0.5f});
    camera->allowHDR = false;
    camera->Render(200, 200);
    // Half red over blue leaves 0x80 of each, and the output's alpha stays full: 0.5 + 1 · 0.5 =
    // 1.
    EXPECT_EQ(Pixel(100, 100), 0x800080ffu);
}

// A black-and-white pair of pixels stretched over four: pixel centres map onto pixel centres and
// the edges clamp, upright or turned a quarter (which takes the general sampling path).
TEST_F(CameraTest, StretchedPicturesAreSampledBilinearlyUprightOrTurned) {
    Image pair(2, 1);
    pair.SetPixel(0, 0, 0x000000ffu);
    pair.SetPixel(1, 0, 0xffffffffu);
    sprite->set_sprite(Texture::FromImage(std::move(pair)));
    sprite->set_size({4, 2});  // pixels 98..101 × 99..100
    camera->allowHDR = false;
    // The centre of output pixel i lies at (i + 0.5) / 2 − 0.5 in the picture: −0.25, 0.25, 0.75
    // and 1.25. The outer two clamp to the end pixels, 0.25 gives 64 of 255, or 0x40, and 0.75
    // gives 191, or 0xbf.
    const std::uint32_t expected[] = {0x000000ffu, 0x404040ffu, 0xbfbfbfffu, 0xffffffffu};
    camera->Render(200, 200);
    for (int i = 0; i < 4; ++i)
        for (int across : {99, 100}) EXPECT_EQ(Pixel(98 + i, across), expected[i]) << "upright " << i;
    // The strip now runs downwards, so the loop below swaps the coordinates and expects the same
    // four values.
    sprite->sceneObject()->set_localRotation(Quat::Euler({0, 0, -90}));  // the picture's left end on top
    camera->Render(200, 200);
    for (int i = 0; i < 4; ++i)
        for (int across : {99, 100}) EXPECT_EQ(Pixel(across, 98 + i), expected[i]) << "turned " << i;
}

TEST_F(CameraTest, TheViewportIsAPartOfTheScreenFromTheBottomLeft) {
    camera->viewportPosition = {0.5f, 0};
    camera->viewportSize = {0.5f, 0.25f};
    // The viewport counts from the bottom, the rectangle from the top: the lowest quarter of 200
    // rows is 150 to 200. The four numbers are the edges left, top, right and bottom, not a width
    // and height.
    EXPECT_EQ(camera->PixelRectOn(200, 200), (PixelRect{100, 150, 200, 200}));
    ASSERT_TRUE(camera->Render(200, 200));
    // The output is only as large as the viewport, not the whole screen.
    EXPECT_EQ(camera->output()->width(), 100);
    EXPECT_EQ(camera->output()->height(), 50);
    camera->viewportSize = {0, 1};
    EXPECT_FALSE(camera->Render(200, 200));  // nothing to draw into
}

}  // namespace
}  // namespace prelude

namespace prelude {
namespace {

TEST(Cameras, TheEnabledOnesAreKnownWithoutWalkingTheScene) {
    test::Harness h;
    Camera* a = h.world().CreateObject("A")->AddComponent<Camera>();
    Camera* b = h.world().CreateObject("B")->AddComponent<Camera>();
    // Reads the list anew at each call, so every check below sees the current state.
    auto listed = [] {
        std::vector<Camera*> out;
        for (const Ref<Camera>& c : Camera::enabledCameras()) out.push_back(c.Get());
        return out;
    };
    EXPECT_EQ(listed(), (std::vector<Camera*>{a, b}));
    a->set_enabled(false);
    EXPECT_EQ(listed(), (std::vector<Camera*>{b}));
    // A camera also leaves the list when its object is made inactive, while the camera itself
    // stays enabled.
    b->sceneObject()->SetActive(false);
    EXPECT_TRUE(listed().empty());
    // a comes back before b, and the comparison below includes the order.
    a->set_enabled(true);
    b->sceneObject()->SetActive(true);
    EXPECT_EQ(listed(), (std::vector<Camera*>{a, b}));
    h.world().Destroy(a->sceneObject());
    // The list is read only after another frame, so the test does not ask for the camera to be
    // gone as soon as Destroy returns.
    h.Step();
    EXPECT_EQ(listed(), (std::vector<Camera*>{b}));
}

}  // namespace
}  // namespace prelude

namespace prelude {
namespace {

// One world unit a pixel: world (0, 0) at pixel (100, 100), y up.
struct MeshStage {
    // Comes first because the camera and the mesh are created in its world.
    test::Harness h;
    Camera* camera = h.world().CreateObject("Camera")->AddComponent<Camera>();
    MeshRenderer* mesh = h.world().CreateObject("Mesh")->AddComponent<MeshRenderer>();
    MeshStage() {
        camera->orthographicSize = 100;
        camera->allowHDR = false;
    }
    // Renders before it reads, so a call after SetMesh sees the new mesh. Repeated calls are
    // cheap, as an unchanged stage is not drawn again.
    std::uint32_t Pixel(int x, int y) {
        camera->Render(200, 200);
        return camera->output()->image().Pixel(x, y);
    }
};

TEST(Meshes, TrianglesSharingAnEdgeCoverEachPixelOnItOnce) {
    MeshStage s;
    // A square of 4 × 4 in four triangles around its centre: both diagonals run through pixel centres.
    const Color half{1, 0, 0, 0.5f};
    // Vertex 0 is the centre, shared by all four triangles. Half-transparent red makes errors
    // visible: a pixel covered once is 0x80 red, one covered twice would be brighter, and one left
    // out would stay black.
    s.mesh->SetMesh({{0, 0}, {-2, -2}, {2, -2}, {2, 2}, {-2, 2}}, {half, half, half, half, half}, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
    for (int y = 98; y < 102; ++y)
        for (int x = 98; x < 102; ++x) EXPECT_EQ(s.Pixel(x, y), 0x800000ffu) << x << "," << y;
    // The square covers pixels 98 to 101, so 97 and 102 are its nearest neighbours outside.
    EXPECT_EQ(s.Pixel(97, 100), 0x000000ffu);
    EXPECT_EQ(s.Pixel(102, 100), 0x000000ffu);
}

TEST(Meshes, CornerColoursBlendAcrossATriangleAndBadIndicesAreLeftOut) {
    MeshStage s;
    // The second triangle names vertex 7 of only three; it has to be dropped while the first is
    // still drawn.
    s.mesh->SetMesh({{-30, -30}, {30, -30}, {0, 30}}, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, {0, 1, 2, 0, 1, 7});
    const Color centre = UnpackColor(s.Pixel(100, 110));  // world (0, −10): the centroid
    EXPECT_NEAR(centre.r, 1 / 3.0f, 0.02f);
    EXPECT_NEAR(centre.g, 1 / 3.0f, 0.02f);
    EXPECT_NEAR(centre.b, 1 / 3.0f, 0.02f);
    EXPECT_GT(UnpackColor(s.Pixel(100, 72)).b, 0.9f);  // near the top corner
    EXPECT_EQ(s.Pixel(100, 140), 0x000000ffu);         // below the triangle
    s.mesh->SetMesh({{-30, -30}, {30, -30}, {0, 30}}, {}, {0, 1, -1});
    // Passes when the mesh reports no content, in which case nothing is rendered here, or when the
    // pixel keeps the background.
    EXPECT_FALSE(s.mesh->hasContent() && s.Pixel(100, 110) != 0x000000ffu);
}

}  // namespace
}  // namespace prelude
