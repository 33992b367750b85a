// The stage through OpenGL ES 3 on Mesa's software driver, beside the software raster.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/gles/GlesCounters.h"
#include "engine/gles/GlesStage.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/ImageEffect.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleRenderer.h"
#include "engine/render/StageShaders.h"
#include "tests/engine/gles/TestContext.h"
#include "tests/harness/Harness.h"
#include "tests/support/PixelDifference.h"

namespace prelude {
namespace {

// An 8 × 8 picture of four coloured quarters with soft alpha at its rim.
std::shared_ptr<Texture> Quarters() {
    Image image(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Red and blue on top, green and yellow below: four different quarters, so a flipped
            // or turned picture cannot pass for the right one. The alpha in the low byte is half
            // along the left column and the bottom row.
            const std::uint32_t rgb = (x < 4 ? (y < 4 ? 0xff000000u : 0x00ff0000u) : (y < 4 ? 0x0000ff00u : 0xffff0000u));
            image.SetPixel(x, y, rgb | (x == 0 || y == 7 ? 0x80u : 0xffu));
        }
    return Texture::FromImage(std::move(image));
}

// Turns every colour around (a stand-in for effects that are not a bloom).
struct Invert : ImageEffect {
    void OnRenderImage(const RenderTexture& source, RenderTexture& destination) override {
        for (int y = 0; y < source.height(); ++y)
            for (int x = 0; x < source.width(); ++x) {
                const Color c = source.GetPixel(x, y);
                // Alpha is written as 1 whatever the source held, so the result is opaque.
                destination.image().SetPixel(x, y, PackColor({1 - c.r, 1 - c.g, 1 - c.b, 1}));
            }
    }
    // There are no settings to change, so the key is constant.
    std::uint64_t settingsKey() const override { return 0; }
};

// Remembers what kind of picture it was given and its centre pixel, and passes it on.
struct Probe : ImageEffect {
    // Both fields hold what the latest run saw. A Render that draws nothing new leaves them as
    // they were, so a test has to make sure the effect really ran again.
    bool sawFloats = false;
    Color centre;
    void OnRenderImage(const RenderTexture& source, RenderTexture& destination) override {
        sawFloats = source.isFloat();
        centre = source.GetPixel(source.width() / 2, source.height() / 2);
        // The destination becomes the picture, so the effect has to fill it even though it changes
        // nothing.
        Graphics::Blit(source, destination);
    }
    std::uint64_t settingsKey() const override { return 0; }
};

// A 320 × 200 screen and a camera seeing 200 world units top to bottom: one unit a pixel.
class GlesStageTest : public ::testing::Test {
public:  // the scenes' builders reach in
    test::Harness h;
    // Members are initialised before SetUp runs, so the context exists by the time the stage is
    // created.
    GlesContext& context = test::SharedGlesContext();
    std::shared_ptr<GlesStage> stage;
    // Needs the harness's world, so it has to stay declared after h.
    Camera* camera = h.world().CreateObject("Camera")->AddComponent<Camera>();

    void SetUp() override {
        auto made = GlesStage::Create(test::SharedContextFormats());
        ASSERT_TRUE(made) << made.error().Text();
        stage = std::move(*made);
        // Half the height of the view: 100 gives the 200 units that fill 200 pixel rows.
        camera->orthographicSize = 100;
        camera->backgroundColor = {0.1f, 0.2f, 0.4f, 1};
    }
    // The installed backend is global; left in place, it would carry this test's stage into the
    // next test.
    void TearDown() override { StageBackend::Install(nullptr); }

    // The default picture is made anew on each call, so sprites share a texture only when the
    // caller passes the same one. The batching test depends on this.
    SpriteRenderer* AddSprite(Vec2 at, Vec2 size, Color color, std::shared_ptr<Texture> picture = Quarters()) {
        auto* s = h.world().CreateObject("Sprite")->AddComponent<SpriteRenderer>();
        s->sceneObject()->set_localPosition({at.x, at.y, 0});
        s->set_sprite(std::move(picture));
        s->set_size(size);
        s->set_color(color);
        return s;
    }
    // The picture through the software raster, then through GLES.
    std::pair<Image, Image> BothPaths() {
        StageBackend::Install(nullptr);
        camera->Render(320, 200);
        // Copied out before the backend changes, so the second Render cannot touch it. The
        // software path is read from output(), the GLES path from picture().
        Image software = camera->output()->image();
        StageBackend::Install(stage);
        camera->Render(320, 200);
        return {std::move(software), camera->picture()->ReadPixels()};
    }
};

TEST_F(GlesStageTest, DrawsWhatTheSoftwareRasterDraws) {
    struct Scene {
        const char* name;
        std::function<void(GlesStageTest&)> build;
    };
    const std::vector<Scene> scenes{
        {"sprites overlapping, one translucent",
         [](GlesStageTest& t) {
             t.AddSprite({-40, 10}, {96, 64}, {1, 1, 1, 1});
             // Drawn over part of the first sprite, so blending in the wrong order would change
             // the colours where they overlap.
             t.AddSprite({0, 0}, {80, 80}, {1, 0.5f, 0.5f, 0.6f});
         }},
        {"a sprite turned and enlarged past its pixels",
         [](GlesStageTest& t) { t.AddSprite({20, -10}, {120, 90}, {1, 1, 1, 1})->sceneObject()->set_localRotation(Quat::Euler({0, 0, 30})); }},
        {"a mesh of coloured corners",
         [](GlesStageTest& t) {
             auto* mesh = t.h.world().CreateObject("Mesh")->AddComponent<MeshRenderer>();
             // Triangles 0-1-2 and 1-3-2 share the edge between vertices 1 and 2. The
             // half-transparent blue corner lies on that edge, so colour and alpha are
             // interpolated across both.
             mesh->SetMesh({{-120, -80}, {100, -90}, {10, 90}, {140, 60}}, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}, {1, 1, 1, 1}},
                           {0, 1, 2, 1, 3, 2});
         }},
        {"Stage/Lit under the stage colours",
         [](GlesStageTest& t) {
             auto lit = Material::Create(nullptr, {1, 0.9f, 0.8f, 1});
             lit->set_shader(StageLitShader());
             t.AddSprite({0, 0}, {200, 150}, {1, 1, 1, 1})->set_material(lit);
             // The stage colours come from global properties, not from the material, so both paths
             // have to look them up there. Red, green and blue differ in each colour, which makes
             // a swapped channel visible.
             Shader::SetGlobalColor(Shader::PropertyToID("_g_Stage_Light_Color"), {0.5f, 0.75f, 1, 1});
             Shader::SetGlobalColor(Shader::PropertyToID("_g_Stage_Env_Color"), {1, 0.8f, 0.6f, 1});
         }},
        {"soft particles",
         [](GlesStageTest& t) {
             auto* p = t.h.world().CreateObject("Sparks")->AddComponent<ParticleRenderer>();
             p->emitBox = {200, 100};
             p->rate = 200;
             // Run once while the scene is built, so both paths draw the same particles; half a
             // second at a rate of 200 is worth about 100 of them.
             p->Simulate(0.5f);
         }},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        // Clears away the previous scene but keeps the camera, which the fixture still points to.
        for (SceneObject* o : h.world().Objects())
            if (o != camera->sceneObject()) h.world().DestroyImmediate(o);
        scene.build(*this);
        const auto [software, gpu] = BothPaths();
        // Two rasterisers may round edges and blends differently, so the pictures are compared
        // within a tolerance and not for equality.
        const test::PixelDifference d = test::ComparePixels(software, gpu, test::kGlesTolerance);
        EXPECT_TRUE(test::SameToTheEye(d, software)) << d;
    }
}

TEST_F(GlesStageTest, AStillStageIssuesNoDrawCallAndAChangeDrawsAgain) {
    auto* sprite = AddSprite({0, 0}, {50, 50}, {1, 1, 1, 1});
    StageBackend::Install(stage);
    ASSERT_TRUE(camera->Render(320, 200));
    // Taken after the first frame, whose draw calls are expected. Render returns true when it drew
    // and false when the picture already stood, so the three calls below must leave the count
    // alone.
    const auto calls = GlesCounters::drawCalls();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(camera->Render(320, 200));
    EXPECT_EQ(GlesCounters::drawCalls(), calls);
    sprite->set_color({1, 0, 0, 1});
    EXPECT_TRUE(camera->Render(320, 200));
    EXPECT_GT(GlesCounters::drawCalls(), calls);
    EXPECT_EQ(UnpackColor(camera->picture()->ReadPixels().Pixel(160 + 12, 100 - 12)).g, 0.0f) << "the new colour shows";
}

TEST_F(GlesStageTest, SpritesSharingAPictureAndTintAreOneDrawCall) {
    auto picture = Quarters();
    // The sprites cover x from -140 to 133 in five rows, and some overlap; one texture and one
    // tint still have to put them into a single run.
    for (int i = 0; i < 40; ++i) AddSprite({float(i * 7 - 140), float(i % 5 * 20 - 40)}, {16, 16}, {1, 1, 1, 1}, picture);
    StageBackend::Install(stage);
    auto calls = GlesCounters::drawCalls();
    camera->Render(320, 200);
    EXPECT_EQ(GlesCounters::drawCalls() - calls, 1u);
    AddSprite({0, 0}, {16, 16}, {1, 1, 1, 1});  // a picture of its own breaks the batch
    AddSprite({20, 0}, {16, 16}, {1, 1, 1, 1}, picture);
    calls = GlesCounters::drawCalls();
    camera->Render(320, 200);
    // Forty sprites, then the one with its own picture, then one more of the shared picture: three
    // runs. The last cannot join the first without being drawn beneath the sprite between them.
    EXPECT_EQ(GlesCounters::drawCalls() - calls, 3u);
}

TEST_F(GlesStageTest, AnEffectThatIsNotABloomRunsOnItsRenderTextures) {
    AddSprite({-40, 10}, {96, 64}, {1, 1, 1, 1});
    camera->sceneObject()->AddComponent<Invert>();
    const auto [software, gpu] = BothPaths();
    const test::PixelDifference d = test::ComparePixels(software, gpu, test::kGlesTolerance);
    EXPECT_TRUE(test::SameToTheEye(d, software)) << d;
    // No framebuffer may still be out once the frame is done, or the number in use would grow with
    // each frame.
    EXPECT_EQ(stage->framebuffersTaken(), 0);
}

TEST(GlesColorFormats, WithoutTheExtensionsPicturesFallBackTo8BitsWithOneLogLine) {
    const std::string kFallback =
        "GLES: no half-float colour buffers (GL_EXT_color_buffer_half_float, GL_EXT_color_buffer_float): effects draw into 8-bit textures";
    test::Harness h;
    test::SharedGlesContext();
    std::vector<std::string> asked;
    // Refuses every extension and notes the names, so the test can check which ones were asked for
    // and in what order.
    GlesColorFormats denied([&](std::string_view name) {
        asked.emplace_back(name);
        return false;
    });
    EXPECT_EQ(denied.Bright(), GlesColorFormat::Rgba8);
    // The second call must reuse the first answer: the log line below is counted once and each
    // extension was asked for once.
    EXPECT_EQ(denied.Bright(), GlesColorFormat::Rgba8);
    EXPECT_EQ(Log::Count(kFallback), 1u);
    EXPECT_EQ(asked, (std::vector<std::string>{"GL_EXT_color_buffer_half_float", "GL_EXT_color_buffer_float"}));
    GlesColorFormats halfOnly([](std::string_view name) { return name == "GL_EXT_color_buffer_half_float"; });
    EXPECT_EQ(halfOnly.Bright(), GlesColorFormat::Rgba16F);

    // Mesa has them: a half-float picture keeps what is brighter than white.
    ASSERT_EQ(test::SharedContextFormats().Bright(), GlesColorFormat::Rgba16F);
    GlesFramebuffer bright(2, 1, GlesColorFormat::Rgba16F);
    // Two RGBA pixels with values up to 4. Each number is exact as a half float, so the values
    // read back can be compared for equality.
    const float pixels[8] = {2.5f, 0.25f, 1, 1, 0, 4, 0.5f, 0};
    bright.Write(pixels);
    EXPECT_EQ(bright.ReadFloats(), std::vector<float>(pixels, pixels + 8));
    EXPECT_EQ(Log::Count(kFallback), 1u);
}

TEST_F(GlesStageTest, WithoutHalfFloatBuffersEffectsGetAn8BitPicture) {
    // White texels under a tint of 2 give a centre of 2.0, which an 8-bit buffer can hold only as
    // 1.0.
    AddSprite({0, 0}, {100, 100}, {2, 2, 2, 1}, Texture::FromImage(Image(2, 2, 0xffffffff)));
    auto* probe = camera->sceneObject()->AddComponent<Probe>();
    StageBackend::Install(stage);
    camera->Render(320, 200);
    EXPECT_TRUE(probe->sawFloats);
    EXPECT_NEAR(probe->centre.r, 2.0f, 0.01f) << "brighter than white survives";

    auto made = GlesStage::Create(GlesColorFormats([](std::string_view) { return false; }));
    ASSERT_TRUE(made) << made.error().Text();
    std::shared_ptr<GlesStage> plain = std::move(*made);
    StageBackend::Install(plain);
    camera->Render(320, 200);
    // Changing the background makes this frame differ from the last, so the effect runs again. The
    // sprite covers the centre, so the probed pixel does not depend on that colour.
    camera->backgroundColor = {0, 0, 0, 1};
    camera->Render(320, 200);
    EXPECT_FALSE(probe->sawFloats);
    EXPECT_EQ(probe->centre.r, 1.0f);
    EXPECT_EQ(Log::Count("GLES: no half-float colour buffers (GL_EXT_color_buffer_half_float, GL_EXT_color_buffer_float): "
                         "effects draw into 8-bit textures"),
              1u);
}

TEST(GlesStageShaders, AStageShaderThatDoesNotCompileNamesItselfAndTheDriversLog) {
    test::SharedGlesContext();
    // One shader of the stage itself and one of the bloom. No effect is in use here, so creating
    // the stage has to compile the bloom's shader too for the error to appear.
    for (const char* broken : {"stage_lit.frag", "bloom_prefilter.frag"}) {
        SCOPED_TRACE(broken);
        // Swaps in bad source for the one file and hands out the built-in text for the others, so
        // just one shader can be at fault.
        auto files = [&](std::string_view name) -> std::optional<std::string> {
            if (name == broken) return "void main() { fragColor = undeclared; }";
            return BuiltInGlesShader(name);
        };
        auto made = GlesStage::Create(test::SharedContextFormats(), files);
        ASSERT_FALSE(made);
        EXPECT_TRUE(made.error().file.ends_with(" + " + std::string(broken))) << "the joined files, the broken one last: " << made.error().file;
        EXPECT_TRUE(made.error().reason.starts_with("does not compile")) << made.error().Text();
        EXPECT_NE(made.error().reason.find("undeclared"), std::string::npos) << "the driver's log: " << made.error().Text();
    }
}

}  // namespace
}  // namespace prelude
