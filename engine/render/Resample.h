#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/RenderTexture.h"

namespace prelude {

// The loops of the render-texture passes read and write whole rows of RGBA floats (width × 4),
// whatever the texture's format: a float texture's rows are used in place, an 8-bit one's are
// converted once each, so a pass is written once.
class RowReader {
public:
    explicit RowReader(const RenderTexture& texture);
    // Valid until a few more rows have been asked for (rows are asked in order, a few at a time).
    const float* Row(int y);

private:
    static constexpr int kSlots = 8;
    const RenderTexture& texture_;
    std::vector<float> rows_;
    int held_[kSlots];
};

void WriteRow(RenderTexture& texture, int y, const float* row);

// The texture at another size, row by row, bilinear (pixel centres map onto pixel centres, edges
// clamp): the smooth enlargement the up-sampling passes use.
class BilinearRows {
public:
    BilinearRows(const RenderTexture& source, int width, int height);
    const float* Row(int y);

private:
    RowReader reader_;
    int sourceWidth_, sourceHeight_, height_;
    std::vector<int> x0_, x1_;
    std::vector<float> wx_;
    std::vector<float> mixed_, out_;
};

// The texture at half its size (or any smaller one), row by row: each pixel the mean of the 4 × 4
// source pixels around the point it maps to, so the chain of halvings blurs as it shrinks.
class BoxDownRows {
public:
    BoxDownRows(const RenderTexture& source, int width, int height);
    const float* Row(int y);

private:
    RowReader reader_;
    int sourceWidth_, sourceHeight_, height_;
    std::vector<int> columns_;  // the first of the four source columns of each output pixel
    std::vector<float> sum_, out_;
};

}  // namespace prelude
