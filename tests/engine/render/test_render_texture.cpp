/*
 * Tests the pool of temporary render textures and the copying and resizing done by Graphics::Blit.
 * The pool is static state shared by the process, so its tests run in a fixture that resets that
 * state before and after each one and can count textures from zero. The blit tests own their
 * textures as locals and need no reset.
 */
#include <gtest/gtest.h>

#include "engine/core/StaticState.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"

namespace prelude {
namespace {

class RenderTexturePool : public ::testing::Test {
protected:
    void SetUp() override { ResetStaticState(); }
    void TearDown() override { ResetStaticState(); }
};

TEST_F(RenderTexturePool, ATextureGivenBackServesTheNextRequestOfItsSizeAndFormat) {
    RenderTexture* first = RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::ARGBFloat);
    EXPECT_EQ(RenderTexture::temporaryCount(), 1);
    RenderTexture::ReleaseTemporary(first);
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
    // Both misses hand out new textures and leave the one given back in the pool, so the exact
    // match below can still find it.
    EXPECT_NE(RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::ARGB32), first);  // other format
    EXPECT_NE(RenderTexture::GetTemporary(32, 64, 0, RenderTextureFormat::ARGBFloat), first);  // other size
    EXPECT_EQ(RenderTexture::GetTemporary(64, 32, 0, RenderTextureFormat::ARGBFloat), first);
    // The two misses are still out and the reused texture counts again, which makes 3.
    EXPECT_EQ(RenderTexture::temporaryCount(), 3);
}

TEST_F(RenderTexturePool, GivingBackTwiceOrGivingBackAStrangerChangesNothing) {
    RenderTexture own(8, 8);
    RenderTexture* t = RenderTexture::GetTemporary(8, 8);
    RenderTexture::ReleaseTemporary(&own);
    EXPECT_EQ(RenderTexture::temporaryCount(), 1);
    RenderTexture::ReleaseTemporary(t);
    RenderTexture::ReleaseTemporary(t);
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
    // A second entry for the same texture would let two later requests share it, so one 8x8 entry
    // must remain.
    EXPECT_EQ(RenderTexture::pooledSizes(), (std::vector<std::pair<int, int>>{{8, 8}}));
}

TEST_F(RenderTexturePool, KeepsOnlyTheMostRecentTextures) {
    std::vector<RenderTexture*> taken;
    // Each texture gets its own width, so the sizes left in the pool tell which textures survived
    // and in what order.
    for (int i = 1; i <= 30; ++i) taken.push_back(RenderTexture::GetTemporary(i, 1));
    for (RenderTexture* t : taken) RenderTexture::ReleaseTemporary(t);
    auto kept = RenderTexture::pooledSizes();
    ASSERT_EQ(kept.size(), 20u);
    // Of 30 returned, the 10 oldest (widths 1 to 10) are dropped, so the order runs from 11, the
    // oldest kept, to 30.
    EXPECT_EQ(kept.front(), std::make_pair(11, 1));
    EXPECT_EQ(kept.back(), std::make_pair(30, 1));
}

TEST_F(RenderTexturePool, AnEmptySizeIsRefused) {
    EXPECT_THROW(RenderTexture::GetTemporary(0, 10), std::invalid_argument);
    EXPECT_THROW(RenderTexture::GetTemporary(10, -1), std::invalid_argument);
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
}

TEST(RenderTextureBlit, CopiesBetweenFormatsKeepingWhatEachCanHold) {
    RenderTexture bright(2, 1, RenderTextureFormat::ARGBFloat);
    bright.Clear({2.5f, 0.5f, 0, 1});
    RenderTexture floats(2, 1, RenderTextureFormat::ARGBFloat), bytes(2, 1);
    Graphics::Blit(bright, floats);
    Graphics::Blit(bright, bytes);
    EXPECT_EQ(floats.GetPixel(1, 0), (Color{2.5f, 0.5f, 0, 1}));
    // Red sits in the top byte and alpha in the lowest; 0.5 * 255 = 127.5 becomes 0x80.
    EXPECT_EQ(bytes.image().Pixel(1, 0), 0xff8000ffu);  // clamped to white, 0.5 rounded to 128
}

TEST(RenderTextureBlit, ResizesBilinearlyWithPixelCentresOnPixelCentres) {
    RenderTexture two(2, 1, RenderTextureFormat::ARGBFloat);
    float* row = two.FloatRow(0);
    // All four channels of the left pixel are 0 and those of the right pixel 1, so a blended value
    // equals the weight of the right pixel.
    for (int c = 0; c < 4; ++c) row[c] = 0, row[4 + c] = 1;
    RenderTexture four(4, 1, RenderTextureFormat::ARGBFloat);
    Graphics::Blit(two, four);
    // Centres at source x = -0.25, 0.25, 0.75, 1.25: the edges clamp, the middle blends.
    const float expected[] = {0, 0.25f, 0.75f, 1};
    for (int x = 0; x < 4; ++x) EXPECT_FLOAT_EQ(four.GetPixel(x, 0).r, expected[x]) << x;
}

}  // namespace
}  // namespace prelude
