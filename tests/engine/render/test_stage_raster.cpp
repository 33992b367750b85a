#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/render/MeshRenderer.h"
#include "engine/render/RowWorkers.h"
#include "engine/render/StageRaster.h"
#include "tests/engine/render/PictureBits.h"

namespace prelude {
namespace {

// A picture with an edge of every kind: rows of different colours, a half-clear column.
Image Striped() {
    Image image(5, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            image.SetPixel(x, y, 0x10305000u + std::uint32_t(y) * 0x31000000u + std::uint32_t(x) * 0x2100u + (x == 2 ? 0x80u : 0xffu));
    return image;
}

class StageBands : public ::testing::TestWithParam<RenderTextureFormat> {};

// Drawn a band of rows at a time, every layer comes out as it does drawn whole over the whole
// picture: sprites stretched across band edges, a turned one, an untextured one, a triangle, on a
// picture whose height is not a whole number of bands.
TEST_P(StageBands, GiveTheBitsOfEachLayerDrawnWhole) {
    const Image striped = Striped();
    const Color background{0.1f, 0.2f, 0.6f, 1};
    std::vector<StageBatch> batches(3);
    batches[0].toPixels = {1, 0, 0, -1, 20, 40};
    batches[0].tint = {1.5f, 1, 0.8f, 1};
    batches[0].quads = {{-18, -35, 15, 30, {1, 1, 1, 1}, &striped, 0, 0, 5, 4}, {-5, -3, 9, 12, {2.5f, 0.5f, 0.2f, 0.6f}, &striped, 1, 1, 4, 3}};
    batches[1].toPixels = {0.8f, 0.6f, -0.6f, 0.8f, 21, 37};  // turned about 37°
    batches[1].tint = {1, 1, 1, 1};
    batches[1].quads = {{-9, -14, 11, 16, {1, 1, 1, 0.7f}, &striped, 0, 0, 5, 4}, {-3, -3, 3, 3, {0.9f, 0.9f, 0.1f, 1}, nullptr, 0, 0, 0, 0}};
    batches[2].toPixels = {1, 0, 0, 1, 0, 0};
    batches[2].tint = {1, 1, 1, 1};
    batches[2].triangles = {{{{2, 50}, {35, 15}, {30, 63}}, {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 3, 1}}}};
    batches.push_back(batches[0]);  // beyond the count: left out

    RenderTexture whole(37, 67, GetParam());
    whole.Clear(background);
    const PixelRect all{0, 0, whole.width(), whole.height()};
    for (std::size_t b = 0; b < 3; ++b) {
        for (const RenderQuad& q : batches[b].quads) DrawStageQuad(whole, batches[b].toPixels, q, batches[b].tint, all);
        for (const RenderTriangle& t : batches[b].triangles) DrawStageTriangle(whole, batches[b].toPixels, t, batches[b].tint, all);
    }
    // On one thread and with the bands spread over four.
    const int threads = rowworkers::Threads();
    for (int n : {1, 4}) {
        rowworkers::SetThreads(n);
        RenderTexture banded(37, 67, GetParam());
        DrawStage(banded, background, batches, 3);
        EXPECT_EQ(PictureBits(banded), PictureBits(whole)) << n << " threads";
        // The layers did draw: the sprite's middle is not the background.
        EXPECT_NE(banded.GetPixel(20, 40), whole.GetPixel(0, 0));
    }
    rowworkers::SetThreads(threads);
}

INSTANTIATE_TEST_SUITE_P(Formats, StageBands,
                         ::testing::Values(RenderTextureFormat::ARGB32, RenderTextureFormat::ARGBHalf, RenderTextureFormat::ARGBFloat));

TEST(StageHalves, KeepBrightnessAboveWhiteToAHalfsPrecision) {
    RenderTexture picture(3, 2, RenderTextureFormat::ARGBHalf);
    picture.Clear({0.1f, 2.6f, 300.0f, 1});
    const Color c = picture.GetPixel(2, 1);
    EXPECT_NEAR(c.r, 0.1f, 0.1f / 2048);
    EXPECT_NEAR(c.g, 2.6f, 2.6f / 2048);
    EXPECT_EQ(c.b, 300.0f);
    picture.ClearRows({1, 1, 1, 1}, 1, 2);
    EXPECT_EQ(picture.GetPixel(0, 1), (Color{1, 1, 1, 1}));
    EXPECT_NEAR(picture.GetPixel(0, 0).g, 2.6f, 2.6f / 2048);
}

}  // namespace
}  // namespace prelude

namespace prelude {
namespace {

// Drawn again with another part of its picture shown, or moved, a sprite shows what it shows now
// (the raster keeps what it worked out for a sprite from band to band).
TEST(StageSprites, ShowWhatTheyShowNowWhenDrawnAgain) {
    Image columns(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) columns.SetPixel(x, y, 0x11000000u * std::uint32_t(x + 1) + 0x00220000u * std::uint32_t(y) + 0xffu);
    RenderTexture picture(6, 4, RenderTextureFormat::ARGB32);
    const PixelRect all{0, 0, 6, 4};
    auto draw = [&](float u0, float tx) {
        picture.Clear({0, 0, 0, 1});
        DrawStageQuad(picture, {1, 0, 0, -1, tx, 4}, {0, 0, 4, 4, {1, 1, 1, 1}, &columns, u0, 0, u0 + 4, 4}, {1, 1, 1, 1}, all);
    };
    for (auto [u0, tx] : {std::pair{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 2.0f}, {0.0f, 0.0f}}) {
        draw(u0, tx);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(picture.image().Pixel(x + int(tx), 1), columns.Pixel(x + int(u0), 1)) << u0 << ", " << tx << ": " << x;
    }
}

}  // namespace
}  // namespace prelude
