/*
 * Draws quads into a small offscreen canvas and compares the pixels read back with packed
 * 0xRRGGBBAA values. The fixture keeps one headless context for the whole suite, while each test
 * gets a fresh canvas and batch, cleared to opaque black. Added quads are sure to be in the
 * picture only once Read has flushed the batch. Beside the pixels, some tests watch running counts
 * of draw calls and uploads, which show whether batching and caching did their work.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/gles/GlesCanvas.h"
#include "engine/gles/GlesContext.h"
#include "engine/gles/GlesCounters.h"
#include "engine/gles/GlesGlyphPages.h"
#include "engine/gles/GlesImageTextures.h"
#include "engine/gles/GlesProgram.h"
#include "engine/gles/GlesQuadBatch.h"
#include "engine/image/Image.h"

namespace prelude {
namespace {

// One headless context and a 16×8 canvas for every test of the program.
class GlesFoundation : public ::testing::Test {
protected:
    // Runs once before the first test. release() gives up ownership and nothing here deletes the
    // context, so it outlives every canvas and batch; if creation fails, context_ stays null and
    // SetUp stops the test.
    static void SetUpTestSuite() {
        auto made = GlesContext::Headless();
        ASSERT_TRUE(made) << made.error().Text();
        context_ = made->release();
    }
    void SetUp() override {
        ASSERT_NE(context_, nullptr);
        canvas_ = std::make_unique<GlesCanvas>();
        auto resized = canvas_->Resize(16, 8);
        ASSERT_TRUE(resized) << resized.error().Text();
        // GL draws land in the bound framebuffer, so the canvas is bound before the batch clears
        // or draws anything.
        canvas_->Bind();
        auto batch = GlesQuadBatch::Create();
        ASSERT_TRUE(batch) << batch.error().Text();
        batch_ = std::move(*batch);
        batch_->Begin(16, 8);
        batch_->Clear({0, 0, 16, 8}, {0, 0, 0, 1});
    }
    // Flushes first, since quads still queued would be absent from the picture and from the
    // draw-call count.
    Image Read() {
        batch_->Flush();
        Image out;
        canvas_->Read(out);
        return out;
    }
    // A quad over pixels [x0, x1) × [y0, y1) sampling texels of the same size from (tx, ty).
    static GlesQuad Quad(float x0, float y0, float x1, float y1, Color color, GlesSample sample, float tx = 0, float ty = 0) {
        GlesQuad q;
        // Corners run top left, bottom left, bottom right, top right; the texels below use the
        // same order, because index i of one belongs to index i of the other.
        q.corner[0] = {x0, y0}, q.corner[1] = {x0, y1}, q.corner[2] = {x1, y1}, q.corner[3] = {x1, y0};
        const float w = x1 - x0, h = y1 - y0;
        q.texel[0] = {tx, ty}, q.texel[1] = {tx, ty + h}, q.texel[2] = {tx + w, ty + h}, q.texel[3] = {tx + w, ty};
        // The range goes from the centre of the first texel to the centre of the last: 8 x 8
        // texels from (0, 0) give 0.5 to 7.5. Filtering held within it blends in no texel from
        // outside the quad's own.
        q.texelRange[0] = tx + 0.5f, q.texelRange[1] = ty + 0.5f, q.texelRange[2] = tx + w - 0.5f, q.texelRange[3] = ty + h - 0.5f;
        q.color = color;
        q.sample = sample;
        return q;
    }

    static GlesContext* context_;
    std::unique_ptr<GlesCanvas> canvas_;
    // Declared after the canvas, so the batch is destroyed before it.
    std::unique_ptr<GlesQuadBatch> batch_;
};
GlesContext* GlesFoundation::context_ = nullptr;

TEST_F(GlesFoundation, ReadsBackRowsInImageOrderAndBlendsStraightAlphaOver) {
    // Covers columns 0 to 3 of rows 0 and 1. (3, 1) is therefore its last pixel, and (4, 1) and
    // (0, 2) are the first ones past its right and bottom edges.
    batch_->Add(nullptr, GlesBlend::Copy, Quad(0, 0, 4, 2, {1, 0, 0, 1}, GlesSample::Solid));
    batch_->Add(nullptr, GlesBlend::Over, Quad(8, 4, 16, 8, {1, 1, 1, 0.5f}, GlesSample::Solid));
    Image out = Read();
    ASSERT_EQ(out.width(), 16);
    EXPECT_EQ(out.Pixel(0, 0), 0xff0000ffu);  // the first row is the top
    EXPECT_EQ(out.Pixel(3, 1), 0xff0000ffu);
    EXPECT_EQ(out.Pixel(4, 1), 0x000000ffu);
    EXPECT_EQ(out.Pixel(0, 2), 0x000000ffu);
    // Half white over opaque black: half grey, alpha stays full.
    const std::uint32_t grey = out.Pixel(12, 6);
    // Half of 255 is 127.5, which may round either way.
    EXPECT_NEAR(int(grey >> 24), 128, 1);
    // Alpha has to come out as 0.5 + 1 x 0.5 = 1. Weighting the source alpha by itself, as the
    // colours are, would give 0.25 + 0.5 = 0.75.
    EXPECT_EQ(grey & 0xff, 0xffu);
}

TEST_F(GlesFoundation, ScissorKeepsPixelsOutsideTheClip) {
    // The four numbers are edges, not a size: columns and rows 2 to 5 are inside, so (5, 5) is
    // painted and (6, 5) is not.
    batch_->SetClip({2, 2, 6, 6});
    batch_->Add(nullptr, GlesBlend::Copy, Quad(0, 0, 16, 8, {0, 1, 0, 1}, GlesSample::Solid));
    batch_->Clear({0, 0, 16, 8}, {0, 0, 1, 1});  // clipped too
    Image out = Read();
    EXPECT_EQ(out.Pixel(2, 2), 0x0000ffffu);
    EXPECT_EQ(out.Pixel(5, 5), 0x0000ffffu);
    EXPECT_EQ(out.Pixel(1, 2), 0x000000ffu);
    EXPECT_EQ(out.Pixel(6, 5), 0x000000ffu);
}

TEST_F(GlesFoundation, OneDrawCallPerRunOfTextureAndBlend) {
    Image a(4, 4, 0x102030ffu), b(4, 4, 0x405060ffu);
    GlesImageTextures textures;
    const GlesTexture* ta = textures.Get(a);
    const GlesTexture* tb = textures.Get(b);
    struct Step {
        const GlesTexture* texture;
        GlesBlend blend;
        GlesSample sample;
    };
    // a a solid a | b | b(Over) : three runs; the solid quad joins the run it stands in.
    const Step steps[] = {{ta, GlesBlend::Copy, GlesSample::Picture}, {ta, GlesBlend::Copy, GlesSample::Picture},
                          {nullptr, GlesBlend::Copy, GlesSample::Solid}, {ta, GlesBlend::Copy, GlesSample::Picture},
                          {tb, GlesBlend::Copy, GlesSample::Picture},    {tb, GlesBlend::Over, GlesSample::Picture}};
    const std::uint64_t before = GlesCounters::drawCalls();
    float x = 0;
    for (const Step& s : steps) {
        // Each step gets its own two columns, so step i starts at x = 2i: the solid quad is at 4
        // and the first quad of b at 8.
        batch_->Add(s.texture, s.blend, Quad(x, 0, x + 2, 2, {1, 1, 1, 1}, s.sample));
        x += 2;
    }
    Image out = Read();
    EXPECT_EQ(GlesCounters::drawCalls() - before, 3u);
    EXPECT_EQ(out.Pixel(0, 0), 0x102030ffu);  // drawn at its own size: the texels exactly
    EXPECT_EQ(out.Pixel(8, 1), 0x405060ffu);
    // Though it stands in a run of picture a, the solid quad must show its plain colour and none
    // of a's texels.
    EXPECT_EQ(out.Pixel(4, 0), 0xffffffffu);
}

TEST_F(GlesFoundation, TexturesAreUploadedOnceAndAgainOnlyAfterAChange) {
    Image picture(8, 8, 0x112233ffu);
    GlesImageTextures textures;
    const GlesTexture* first = textures.Get(picture);
    EXPECT_EQ(textures.Get(picture), first);
    EXPECT_EQ(textures.uploads(), 1u);
    const Image& unchanged = picture;
    (void)unchanged.data();  // reading changes nothing
    textures.Get(picture);
    EXPECT_EQ(textures.uploads(), 1u);
    picture.SetPixel(1, 1, 0xff00ffffu);
    const GlesTexture* again = textures.Get(picture);
    EXPECT_EQ(textures.uploads(), 2u);
    // A second upload alone does not prove the new pixels arrived, so the picture is drawn one
    // texel to a pixel and the changed one is read back.
    batch_->Add(again, GlesBlend::Copy, Quad(0, 0, 8, 8, {1, 1, 1, 1}, GlesSample::Picture));
    EXPECT_EQ(Read().Pixel(1, 1), 0xff00ffffu);
}

// A picture freed and another of its size made in its place (a scene's texture unloaded, the next
// scene's loaded) is not the texture of the first.
TEST_F(GlesFoundation, AnImageMadeWhereAFreedOneLivedIsUploadedAfresh) {
    GlesImageTextures textures;
    std::optional<Image> slot;
    slot.emplace(8, 8, 0xff0000ffu);
    textures.Get(*slot);
    // The optional builds its next value in the same storage, so the second image has the address
    // and the size of the first. A cache that went by those alone would return the red texture.
    slot.reset();
    slot.emplace(8, 8, 0x0000ffffu);
    const GlesTexture* texture = textures.Get(*slot);
    EXPECT_EQ(textures.uploads(), 2u);
    batch_->Add(texture, GlesBlend::Copy, Quad(0, 0, 8, 8, {1, 1, 1, 1}, GlesSample::Picture));
    EXPECT_EQ(Read().Pixel(3, 3), 0x0000ffffu);
}

TEST_F(GlesFoundation, CoverageMasksShareAPageAndAreUploadedOnce) {
    std::uint8_t glyphA[2 * 3] = {255, 0, 255, 0, 255, 0};  // 3 wide (stride 3), 2 rows
    std::uint8_t glyphB[4] = {128, 128, 128, 128};
    GlesGlyphPages pages;
    GlyphPlace a = pages.Place(glyphA, 3, 3, 2);
    GlyphPlace b = pages.Place(glyphB, 2, 2, 2);
    EXPECT_EQ(a.page, b.page);
    // Sharing a page lets both glyphs be drawn from one texture, but they must not share a place
    // on it.
    EXPECT_FALSE(a.x == b.x && a.y == b.y);
    EXPECT_EQ(pages.Place(glyphA, 3, 3, 2).x, a.x);
    EXPECT_EQ(pages.uploads(), 2u);
    glyphA[1] = 255;  // the same memory with other coverage is uploaded again
    a = pages.Place(glyphA, 3, 3, 2);
    EXPECT_EQ(pages.uploads(), 3u);
    // With the changed byte the mask is 255 255 255 over 0 255 0. Zero coverage leaves the black
    // at (0, 1), while (1, 0) is green only if the new bytes were uploaded.
    batch_->Add(a.page, GlesBlend::Over, Quad(0, 0, 3, 2, {0, 1, 0, 1}, GlesSample::Coverage, float(a.x), float(a.y)));
    Image out = Read();
    EXPECT_EQ(out.Pixel(1, 0), 0x00ff00ffu);
    EXPECT_EQ(out.Pixel(0, 1), 0x000000ffu);
    EXPECT_EQ(out.Pixel(1, 1), 0x00ff00ffu);
}

TEST_F(GlesFoundation, AShaderThatDoesNotCompileNamesItsFileAndTheDriversLog) {
    const char* vertex = "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* broken = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = undefinedThing; }\n";
    auto built = GlesProgram::Build({"test/plain.vert", vertex}, {"test/broken.frag", broken});
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().file, "test/broken.frag");
    EXPECT_NE(built.error().reason.find("undefinedThing"), std::string::npos) << built.error().Text();  // the driver's log

    auto missing = GlesProgram::Load("quad.vert", "missing.frag");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().file, "missing.frag");
    // The same vertex file loads here, so the failure above can only come from the missing
    // fragment file.
    auto loaded = GlesProgram::Load("quad.vert", "quad.frag");
    EXPECT_TRUE(loaded) << loaded.error().Text();
}

}  // namespace
}  // namespace prelude
