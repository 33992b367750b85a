/*
 * Tests the bloom effect by direct calls on textures, through a camera that draws a scene, and as
 * a component built from JSON templates. The direct tests share a fixture that puts the effect on
 * a fresh object, run OnRenderImage, and judge it by the destination's pixels and by the static
 * counts RenderTexture keeps of textures lent out and pooled. The banded test draws one scene by
 * two routes, whole through a keeping effect and in bands through the camera, and compares them
 * byte by byte. The template tests need the component types registered before any text is parsed.
 */
#include <gtest/gtest.h>

#include "engine/render/BloomShader.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RowWorkers.h"
#include "engine/core/Document.h"
#include "engine/render/ParticleRenderer.h"
#include "engine/render/Renderer.h"
#include "framework/Registration.h"
#include "framework/stage/BloomEffect.h"
#include "tests/harness/Harness.h"
#include "toolkit/UISystem.h"

namespace prelude::test {
namespace {

using Sizes = std::vector<std::pair<int, int>>;

// The object is named Camera but has no Camera component until a test adds one, so OnRenderImage
// can be called with hand-made textures and no scene drawn.
class BloomTest : public ::testing::Test {
protected:
    // Must stay above bloom: members are initialised in order of declaration, and bloom's
    // initialiser already creates an object in this harness's world.
    Harness h;
    BloomEffect* bloom = h.world().CreateObject("Camera")->AddComponent<BloomEffect>();
    void SetUp() override { bloom->bloomShader = BloomShader(); }
};

// One case: a source size, the iterations asked for, and the levels expected, largest first. The
// list may be shorter than iterations, because the chain stops early on small pictures.
struct ChainRow {
    int width, height, iterations;
    Sizes levels;
};

class BloomChain : public BloomTest, public ::testing::WithParamInterface<ChainRow> {};

// The sizes of the chain's textures, as the pool holds them once the effect has given them back
// (highest level first).
TEST_P(BloomChain, HalvesTheSourceOncePerIterationUntilALevelIsLessThanFourHigh) {
    const ChainRow& row = GetParam();
    bloom->iterations = row.iterations;
    RenderTexture source(row.width, row.height), destination(row.width, row.height);
    bloom->OnRenderImage(source, destination);
    // Each level is borrowed from the texture pool, so a count above zero here means one was not
    // given back.
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
    // The pointers must be cleared as well as the textures returned, or the effect would still
    // point at textures the pool may lend to someone else.
    for (RenderTexture* t : bloom->textures) EXPECT_EQ(t, nullptr);
    // The pool lists this chain smallest first, so the sizes are read backwards to match the row:
    // 8x2, 16x4, 32x8 becomes 32x8, 16x4, 8x2.
    Sizes kept = RenderTexture::pooledSizes();
    EXPECT_EQ(Sizes(kept.rbegin(), kept.rend()), row.levels);
}

// Halving is integer division, so 135 gives 67. A level less than 4 high is still made but is the
// last: from 64x16 the heights run 8, 4, 2 and stop there, though 16 iterations were asked for. In
// the last row the widths run 4, 2, 1, and the next would be 0, which ends the chain at a height
// of 32.
INSTANTIATE_TEST_SUITE_P(Cases, BloomChain,
                         ::testing::Values(ChainRow{1920, 1080, 4, {{960, 540}, {480, 270}, {240, 135}, {120, 67}}},
                                           ChainRow{64, 6, 4, {{32, 3}}},  // 3 < 4 at level 0 already
                                           ChainRow{64, 16, 16, {{32, 8}, {16, 4}, {8, 2}}},
                                           ChainRow{100, 100, 1, {{50, 50}}},
                                           // taller than wide: the width runs out first
                                           ChainRow{8, 256, 8, {{4, 128}, {2, 64}, {1, 32}}}));

TEST_F(BloomTest, APictureTooSmallToHalveIsCopiedAsItIs) {
    // Half of a width of 1 is 0 in integers, so not even the first level can exist and the effect
    // has only the source to pass on.
    RenderTexture source(1, 8), destination(1, 8);
    source.Clear({0.2f, 0.4f, 0.6f, 1});
    bloom->OnRenderImage(source, destination);
    EXPECT_EQ(destination.image().Pixel(0, 3), source.image().Pixel(0, 3));
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
}

// A dark picture with a small bright square in the middle (floats, as an HDR camera draws it),
// large enough that the glow of the deepest level does not reach its corners.
RenderTexture Scene() {
    // The float format is needed for the square's value of 4; an 8-bit channel could hold no more
    // than 1.
    RenderTexture t(256, 256, RenderTextureFormat::ARGBFloat);
    t.Clear({0.1f, 0.1f, 0.1f, 1});
    // The square covers 124 to 131 in both directions, 8 by 8 pixels. A float row holds four
    // values a pixel, so 4 * x + c addresses one channel, and stopping at c = 2 leaves alpha at 1.
    for (int y = 124; y < 132; ++y)
        for (int x = 124; x < 132; ++x)
            for (int c = 0; c < 3; ++c) t.FloatRow(y)[4 * x + c] = 4;
    return t;
}

TEST_F(BloomTest, DebugShowsTheBlurredBrightPartsAlone) {
    bloom->debug = true;
    RenderTexture source = Scene(), out(256, 256);
    bloom->OnRenderImage(source, out);
    // Alpha is the lowest byte of a packed pixel, so this value is opaque black: the background of
    // 0.1 adds nothing to the debug view.
    EXPECT_EQ(out.image().Pixel(2, 2), 0x000000ffu) << "the dark background does not bloom";
    EXPECT_EQ(out.image().Pixel(250, 40), 0x000000ffu);
    // The shift drops alpha and leaves the three colour bytes, all of them full.
    EXPECT_EQ(out.image().Pixel(128, 128) >> 8, 0xffffffu) << "the bright square does";
    // The last bright column is 131, so column 134 is background in the source and any light there
    // comes from the blur. The source is grey, hence red and blue must come out equal.
    const Color rim = UnpackColor(out.image().Pixel(134, 128));  // just beside the square: its glow
    EXPECT_GT(rim.r, 0.05f);
    EXPECT_EQ(rim.r, rim.b);
}

TEST_F(BloomTest, TheBloomIsAddedAroundTheBrightPartsAndTheRestStays) {
    RenderTexture source = Scene(), out(256, 256);
    bloom->OnRenderImage(source, out);
    // 0.1 * 255 is 25.5, which rounds to 26, or 0x1a.
    EXPECT_EQ(out.image().Pixel(2, 2), 0x1a1a1affu);  // 0.1, untouched
    // The background alone gives about 0.1, so passing 0.15 takes a visible share of glow.
    EXPECT_GT(UnpackColor(out.image().Pixel(134, 128)).r, 0.15f);
    // With no intensity the same pixel falls back to the plain background, which shows that the
    // extra light above was the bloom and not a change to the source.
    bloom->intensity = 0;
    bloom->OnRenderImage(source, out);
    EXPECT_EQ(out.image().Pixel(134, 128), 0x1a1a1affu);
}

TEST_F(BloomTest, ItsSettingsShapeTheKeyTheCameraCompares) {
    const auto before = bloom->settingsKey();
    // The changes pile up on one component, and the key is read anew just before each, so every
    // setting has to alter the key by itself. A setting left out of the key would let the camera
    // take a changed effect for an unchanged one.
    for (auto change : std::vector<std::function<void()>>{[&] { bloom->intensity = 2; }, [&] { bloom->threshold = 0.5f; },
                                                          [&] { bloom->softThreshold = 0; }, [&] { bloom->iterations = 2; },
                                                          [&] { bloom->debug = true; }}) {
        const auto key = bloom->settingsKey();
        change();
        EXPECT_NE(bloom->settingsKey(), key);
    }
    EXPECT_NE(bloom->settingsKey(), before);
}

TEST_F(BloomTest, NoTextureIsHeldBetweenFramesOfACameraWithBloom) {
    // Starts from a default screen, so that only the width and height set next differ from it.
    h.world().screen() = {};
    h.world().screen().width = 320, h.world().screen().height = 180;
    UISystem& ui = UISystem::Install(h.world());
    Camera* camera = bloom->sceneObject()->AddComponent<Camera>();
    auto* sprite = h.world().CreateObject("Moon")->AddComponent<SpriteRenderer>();
    sprite->set_sprite(Texture::FromImage(Image(4, 4, 0xffffffff)));
    sprite->set_size({40, 40});
    sprite->set_color({3, 3, 3, 1});
    // The sprite moves 10 units each frame, so each of the three frames needs a new picture and
    // the output version reaches 3.
    for (int frame = 0; frame < 3; ++frame) {
        sprite->sceneObject()->set_localPosition({float(frame * 10), 0, 0});
        ui.Render();
        EXPECT_EQ(RenderTexture::temporaryCount(), 0) << frame;
    }
    // Without this check the zero counts above would also hold if the effect had never borrowed a
    // texture.
    EXPECT_FALSE(RenderTexture::pooledSizes().empty());  // the chain ran
    EXPECT_EQ(camera->outputVersion(), 3u);
    ui.Render();  // a still stage: no new picture
    EXPECT_EQ(camera->outputVersion(), 3u);
}

// Keeps a copy of the float picture the camera draws and passes it on.
struct Keeper : ImageEffect {
    // A copy of its own, because the test reads the picture after the camera's Render has
    // returned.
    std::unique_ptr<RenderTexture> kept;
    void OnRenderImage(const RenderTexture& source, RenderTexture& destination) override {
        kept = std::make_unique<RenderTexture>(source);
        Graphics::Blit(source, destination);
    }
    // This effect has no settings, so its key is constant.
    std::uint64_t settingsKey() const override { return 0; }
};

// An HDR camera with bloom takes its picture band by band and never keeps it whole. Drawn whole
// and then bloomed, the picture gives the same chain (so the debug view is the same bits) and the
// same final picture but for the rounding of the 8-bit picture the bloom is added to (at most 1).
// Pictures whose height is no multiple of the band's,
// sprites across the bands' edges (gradients, turned, half transparent), 1 and 4 threads.
TEST_F(BloomTest, TakingThePictureInBandsGivesThePictureDrawnWhole) {
    // The thread count is shared beyond this test, so it is kept here and put back at the end.
    const int threads = rowworkers::Threads();
    const int width = 203, height = 77;
    Camera* camera = bloom->sceneObject()->AddComponent<Camera>();
    // Half the height, 38.5, makes one world unit one pixel, so the positions and sizes below can
    // be read as pixels.
    camera->orthographicSize = float(height) / 2;
    camera->allowHDR = true;
    camera->backgroundColor = {0.1f, 0.12f, 0.3f, 1};
    // Red runs from 0 to 1 across and green from 0 to 1 over the rows. Stretched over larger
    // sprites, this gives values between whole bytes, which the rounding check at the end relies
    // on.
    Image ramp(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) ramp.SetPixel(x, y, PackColor({x / 6.0f, y / 4.0f, 0.7f, 1}));
    auto texture = Texture::FromImage(std::move(ramp));
    struct Placed {
        Vec3 at;
        Vec2 size;
        Color color;
        float turn;
    };
    for (const Placed& p : {Placed{{-60, 6, 0}, {50, 31}, {3, 2.5f, 1, 1}, 0}, Placed{{20, -22.5f, 0}, {70, 17}, {1.7f, 1.7f, 1.7f, 0.5f}, 0},
                            Placed{{70, 20, 0}, {21, 33}, {4, 1, 0.5f, 1}, 30}, Placed{{0, 30, 0}, {9, 9}, {0.6f, 0.8f, 0.2f, 1}, 0}}) {
        auto* sprite = h.world().CreateObject("Sprite")->AddComponent<SpriteRenderer>();
        sprite->set_sprite(texture);
        sprite->set_size(p.size);
        sprite->set_color(p.color);
        sprite->sceneObject()->set_localPosition(p.at);
        sprite->sceneObject()->set_localRotation(Quat::Euler({0, 0, p.turn}));
    }
    // The keeper and the bloom sit on the same camera and take turns: in each round just one of
    // them is enabled for a Render.
    auto* keeper = bloom->sceneObject()->AddComponent<Keeper>();
    for (bool debug : {false, true})
        for (int n : {1, 4}) {
            SCOPED_TRACE(testing::Message() << (debug ? "debug, " : "") << n << " threads");
            rowworkers::SetThreads(n);
            bloom->debug = debug;
            // First the reference: with the bloom off, the keeper receives the whole float
            // picture, and the bloom is then applied to it by a direct call, which works on a
            // disabled component.
            bloom->set_enabled(false);
            keeper->set_enabled(true);
            camera->Render(width, height);
            RenderTexture whole(width, height);
            bloom->OnRenderImage(*keeper->kept, whole);
            keeper->set_enabled(false);
            bloom->set_enabled(true);
            // Must succeed before output() is read, since the camera last drew the keeper's
            // picture, without bloom.
            ASSERT_TRUE(camera->Render(width, height));
            EXPECT_EQ(RenderTexture::temporaryCount(), 0);
            const Image& bands = camera->output()->image();
            // changed counts every differing byte, far only those beyond the tolerance of 0 in the
            // debug view and 1 otherwise. Bytes of 120 and 121 count as changed in both, but as
            // far only in debug.
            int changed = 0, far = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 4; ++c) {
                        const int a = bands.At(x, y)[c], b = whole.image().At(x, y)[c];
                        changed += a != b;
                        far += std::abs(a - b) > (debug ? 0 : 1);
                    }
            EXPECT_EQ(far, 0);
            // Some bytes have to differ by rounding, a sign that the two pictures were really made
            // by different routes.
            if (!debug) EXPECT_GT(changed, 0) << "the sprites' gradients do not fall on whole bytes";
        }
    rowworkers::SetThreads(threads);
}

}  // namespace
}  // namespace prelude::test

namespace prelude::test {
namespace {

TEST(StageDocuments, ACameraWithBloomAndItsSpritesComeFromATemplate) {
    Harness h;
    // The template names its components by type, so the types must be registered before it is
    // built.
    RegisterFrameworkComponents();
    auto tmpl = Template::FromText(R"({"name": "Stage", "components": [
        {"type": "Camera", "orthographicSize": 90, "allowHDR": true, "backgroundColor": [0, 0, 0.1, 1]},
        {"type": "BloomEffect", "bloomShader": "Hidden/Bloom", "intensity": 0.5, "iterations": 3, "threshold": 0.9, "debug": false}],
      "children": [{"name": "Moon", "components": [{"type": "SpriteRenderer", "color": [3, 3, 3, 1], "size": [20, 20], "sortingOrder": 2}]},
                   {"name": "Sparks", "components": [{"type": "ParticleRenderer", "rate": 5, "maxParticles": 10, "seed": 3}]}]})",
                                   "stage.json").value();
    ASSERT_TRUE(tmpl);
    SceneObject* stage = tmpl->Instantiate();
    ASSERT_TRUE(stage);
    auto* bloom = stage->GetComponent<BloomEffect>();
    ASSERT_TRUE(bloom);
    EXPECT_EQ(bloom->bloomShader, BloomShader());
    EXPECT_EQ(bloom->iterations, 3);
    EXPECT_FLOAT_EQ(bloom->threshold, 0.9f);
    EXPECT_FLOAT_EQ(stage->GetComponent<Camera>()->orthographicSize, 90);
    auto* moon = stage->Find("Moon")->GetComponent<SpriteRenderer>();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(moon->color(), (Color{3, 3, 3, 1}));
    EXPECT_EQ(moon->sortingOrder(), 2);
    EXPECT_EQ(stage->Find("Sparks")->GetComponent<ParticleRenderer>()->maxParticles, 10);
}

TEST(StageDocuments, FieldsOutsideTheirBoundsOrAnUnknownShaderAreRefused) {
    Harness h;
    RegisterFrameworkComponents();
    // 0 and 17 lie just outside the iteration counts of 1 and 16 that the chain cases above use.
    for (const char* component : {R"({"type": "BloomEffect", "iterations": 17})", R"({"type": "BloomEffect", "iterations": 0})",
                                  R"({"type": "BloomEffect", "bloomShader": "Hidden/Glow"})",
                                  R"({"type": "ParticleRenderer", "maxParticles": 1000000})"}) {
        // A refusal may show as a null template or as a null object from Instantiate; the test
        // accepts either.
        auto tmpl = Template::FromText(std::string(R"({"name": "Stage", "components": [)") + component + "]}", "stage.json").value();
        EXPECT_FALSE(tmpl && tmpl->Instantiate()) << component;
    }
}

}  // namespace
}  // namespace prelude::test
