/*
 * Runs the bloom shader's five passes one by one on small pictures and compares the pixels with
 * values worked out by hand. Pass 0 keeps the bright parts, 1 shrinks, 2 enlarges and adds, 3 puts
 * the bloom onto the picture, and 4 shows the bloom alone. BloomMaterial sets the shader's inputs
 * and Graphics::Blit runs a pass from one texture into another. Two further tests ask for
 * identical bits, between output formats and between thread counts.
 */
#include <gtest/gtest.h>

#include "engine/image/Texture.h"
#include "engine/render/BloomShader.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RowWorkers.h"
#include "tests/engine/render/PictureBits.h"

namespace prelude {
namespace {

struct BloomMaterial {
    Material m;
    BloomMaterial(float threshold, float soft, float intensity = 1) {
        m.set_shader(BloomShader());
        const float knee = threshold * soft;
        // Holds the threshold, the start of the knee, its width and the factor of its curve.
        // Threshold 1 and soft 0.5 give a knee of 0.5 and the vector 1, 0.5, 1 and about 0.5. The
        // small addend keeps the last division finite when soft is 0.
        m.SetVector(Shader::PropertyToID("_Filter"), {threshold, threshold - knee, 2 * knee, 0.25f / (knee + 0.00001f)});
        m.SetFloat(Shader::PropertyToID("_Intensity"), intensity);
    }
};

// Float pixels, so values above 1 and small fractions are stored without clamping or rounding to
// bytes.
RenderTexture Flat(int w, int h, Color c) {
    RenderTexture t(w, h, RenderTextureFormat::ARGBFloat);
    t.Clear(c);
    return t;
}

struct PrefilterRow {
    float threshold, soft;
    Color in;
    Color out;
};

class BloomPrefilter : public ::testing::TestWithParam<PrefilterRow> {};

// Flat pictures, so the box filter passes the colour through and only the threshold acts.
TEST_P(BloomPrefilter, KeepsWhatIsBrighterThanTheThresholdWithASoftKnee) {
    const PrefilterRow& row = GetParam();
    BloomMaterial bloom(row.threshold, row.soft);
    RenderTexture source = Flat(8, 8, row.in), level(4, 4, RenderTextureFormat::ARGBFloat);
    Graphics::Blit(source, level, &bloom.m, 0);
    const Color got = level.GetPixel(1, 2);
    // The tolerance covers the small addend in the knee's factor, which makes the results slightly
    // less than the round numbers in the table.
    EXPECT_NEAR(got.r, row.out.r, 1e-4f);
    EXPECT_NEAR(got.g, row.out.g, 1e-4f);
    EXPECT_NEAR(got.b, row.out.b, 1e-4f);
    EXPECT_EQ(got.a, 0) << "the bloom carries no alpha";
}

// The expected colours follow from the brightest channel b. In the knee, b = 0.75 lies 0.25 past
// its start at 0.5, and 0.25 squared times 0.5 is 0.03125; at b = 1 it is 0.5 squared times 0.5,
// or 0.125. Above the knee b − 1 remains, and all channels are scaled alike: for 2, 1, 0 the
// factor is 1 / 2, giving 1, 0.5, 0.
INSTANTIATE_TEST_SUITE_P(Cases, BloomPrefilter,
                         ::testing::Values(PrefilterRow{1, 0.5f, {0.4f, 0.4f, 0.4f, 1}, {0, 0, 0, 0}},                  // below the knee
                                           PrefilterRow{1, 0.5f, {0.75f, 0.75f, 0.75f, 1}, {0.03125f, 0.03125f, 0.03125f, 0}},  // in it
                                           PrefilterRow{1, 0.5f, {1, 1, 1, 1}, {0.125f, 0.125f, 0.125f, 0}},            // at the threshold
                                           PrefilterRow{1, 0.5f, {3, 3, 3, 1}, {2, 2, 2, 0}},                           // above: b − threshold
                                           PrefilterRow{1, 0.5f, {2, 1, 0, 1}, {1, 0.5f, 0, 0}},                        // the hue is kept
                                           PrefilterRow{1, 0, {0.9f, 0.9f, 0.9f, 1}, {0, 0, 0, 0}},                     // hard threshold
                                           PrefilterRow{1, 0, {1.5f, 1.5f, 1.5f, 1}, {0.5f, 0.5f, 0.5f, 0}}));

TEST(BloomPasses, BoxDownAveragesTheFourByFourAroundEachPixel) {
    // A column pattern 0, 1, 0, 1 …: every output averages two of each.
    RenderTexture source(8, 4, RenderTextureFormat::ARGBFloat);
    // The four channels of a pixel lie next to each other in a row, hence the index 4 * x + c. All
    // rows are equal, so clamping at the top and bottom changes nothing.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            for (int c = 0; c < 4; ++c) source.FloatRow(y)[4 * x + c] = float(x % 2);
    RenderTexture half(4, 2, RenderTextureFormat::ARGBFloat);
    BloomMaterial bloom(1, 0.5f);
    Graphics::Blit(source, half, &bloom.m, 1);
    // Only outputs 1 and 2 read four columns that lie inside the source: output 1 takes columns 1
    // to 4, output 2 columns 3 to 6. The outer ones are clamped.
    for (int y = 0; y < 2; ++y)
        for (int x = 1; x < 3; ++x) EXPECT_FLOAT_EQ(half.GetPixel(x, y).r, 0.5f) << x << "," << y;
    // At the left edge the clamped column 0 counts twice: (0 + 0 + 1 + 0) / 4.
    EXPECT_FLOAT_EQ(half.GetPixel(0, 0).r, 0.25f);
}

TEST(BloomPasses, BoxUpAddsTheEnlargedLevelToWhatIsThere) {
    BloomMaterial bloom(1, 0.5f);
    RenderTexture small = Flat(2, 2, {0.5f, 0.25f, 0, 1}), big = Flat(4, 4, {1, 1, 1, 1});
    Graphics::Blit(small, big, &bloom.m, 2);
    // The target held 1 everywhere, so the sums are 1 + 0.5, 1 + 0.25, 1 + 0 and, for alpha, 1 +
    // 1: the pass adds to all four channels and does not clamp.
    EXPECT_EQ(big.GetPixel(3, 0), (Color{1.5f, 1.25f, 1, 2}));
}

// The chain carries no alpha (the prefilter drops it), so the picture keeps its own.
TEST(BloomPasses, ApplyAddsTheBloomTimesTheIntensityToTheSourceAndKeepsItsAlpha) {
    BloomMaterial bloom(1, 0.5f, 2);
    RenderTexture picture = Flat(4, 4, {0.2f, 0.1f, 0, 0.5f}), level = Flat(2, 2, {0.25f, 0, 0.5f, 0});
    RenderTexture out(4, 4, RenderTextureFormat::ARGBFloat);
    // The blit's source is the bloom level, so the picture has to come in as a property of the
    // material.
    bloom.m.SetTexture(Shader::PropertyToID("_SourceTex"), &picture);
    Graphics::Blit(level, out, &bloom.m, 3);
    const Color c = out.GetPixel(2, 1);
    // Red is 0.2 + 2 * 0.25 = 0.7 and blue 0 + 2 * 0.5 = 1. Alpha stays 0.5 because the level's is
    // 0.
    EXPECT_FLOAT_EQ(c.r, 0.7f);
    EXPECT_FLOAT_EQ(c.g, 0.1f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 0.5f);
}

// Straight to bytes (the screen's format, in one loop) or through floats converted afterwards, a
// varied picture and bloom come out the same, the edge columns and rows included.
TEST(BloomPasses, ApplyingStraightToBytesGivesTheBitsOfApplyingThroughFloats) {
    BloomMaterial bloom(1, 0.5f, 1.7f);
    RenderTexture picture(10, 6, RenderTextureFormat::ARGBHalf), level(5, 3, RenderTextureFormat::ARGBFloat);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            for (int c = 0; c < 4; ++c) picture.HalfRow(y)[4 * x + c] = HalfFromFloat(float((x * 7 + y * 3 + c * 5) % 11) / 9.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x) level.FloatRow(y)[x] = float((x * 5 + y * 2) % 7) / 10.0f;
    bloom.m.SetTexture(Shader::PropertyToID("_SourceTex"), &picture);
    RenderTexture bytes(10, 6), floats(10, 6, RenderTextureFormat::ARGBFloat), converted(10, 6);
    Graphics::Blit(level, bytes, &bloom.m, 3);
    Graphics::Blit(level, floats, &bloom.m, 3);
    // A blit without a material only converts the float result to bytes.
    Graphics::Blit(floats, converted);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) EXPECT_EQ(bytes.image().Pixel(x, y), converted.image().Pixel(x, y)) << x << ", " << y;
    // Guards against both routes agreeing on a uniform picture.
    EXPECT_NE(bytes.image().Pixel(0, 0), bytes.image().Pixel(9, 5));
}

// Each pass works on runs of rows at once; spread over four threads or on one, a varied picture
// tall enough for several runs at every level blooms to the same bits.
TEST(BloomPasses, GiveTheSameBitsOnOneThreadAndOnFour) {
    BloomMaterial bloom(0.8f, 0.5f, 1.3f);
    const auto floats = RenderTextureFormat::ARGBFloat;
    // 90 pixels of four floats make the 360 values per row filled below.
    RenderTexture picture(90, 140, floats);
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 360; ++x) picture.FloatRow(y)[x] = float((x * 7 + y * 13) % 23) / 9.0f;
    bloom.m.SetTexture(Shader::PropertyToID("_SourceTex"), &picture);
    // The order matters: pass 2 adds onto what pass 0 left in first, and passes 3 and 4 then read
    // that sum. The textures are new for each run, so nothing is left over from the other thread
    // count.
    auto run = [&](int threads) {
        rowworkers::SetThreads(threads);
        RenderTexture first(45, 70, floats), second(22, 35, floats), bytes(90, 140), shown(90, 140, floats);
        Graphics::Blit(picture, first, &bloom.m, 0);
        Graphics::Blit(first, second, &bloom.m, 1);
        Graphics::Blit(second, first, &bloom.m, 2);
        Graphics::Blit(first, bytes, &bloom.m, 3);
        Graphics::Blit(first, shown, &bloom.m, 4);
        std::vector<std::uint8_t> bits;
        for (const RenderTexture* t : {&first, &second, &bytes, &shown}) {
            const auto b = PictureBits(*t);
            bits.insert(bits.end(), b.begin(), b.end());
        }
        return bits;
    };
    // The thread count is shared by the whole program, so it is put back for the tests that
    // follow.
    const int threads = rowworkers::Threads();
    const auto one = run(1), four = run(4);
    rowworkers::SetThreads(threads);
    EXPECT_EQ(one, four);
}

TEST(BloomPasses, DebugShowsTheBloomAloneOpaque) {
    BloomMaterial bloom(1, 0.5f, 2);
    RenderTexture level = Flat(2, 2, {0.25f, 0, 0.5f, 0}), out = Flat(4, 4, {1, 1, 1, 1});
    Graphics::Blit(level, out, &bloom.m, 4);
    // The target's old value of 1 is gone, so this pass overwrites where pass 2 adds. Alpha is 1
    // although the level's is 0.
    EXPECT_EQ(out.GetPixel(0, 3), (Color{0.5f, 0, 1, 1}));
}

TEST(BloomPasses, APassTheShaderLacksIsAnError) {
    BloomMaterial bloom(1, 0.5f);
    RenderTexture a = Flat(2, 2, {}), b = Flat(2, 2, {});
    // Passes are numbered from 0 to 4, so 5 is the first one past the end.
    EXPECT_THROW(Graphics::Blit(a, b, &bloom.m, 5), std::out_of_range);
}

}  // namespace
}  // namespace prelude
