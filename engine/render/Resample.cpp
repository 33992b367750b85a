#include "engine/render/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Float4.h"
#include "engine/render/RowMath.h"
#include "engine/render/StageKernels.h"

namespace prelude {

RowReader::RowReader(const RenderTexture& texture) : texture_(texture) {
    std::fill(std::begin(held_), std::end(held_), -1);
    if (!texture.isFloat()) rows_.resize(std::size_t(kSlots) * std::size_t(texture.width()) * 4);
}

const float* RowReader::Row(int y) {
    y = std::clamp(y, 0, texture_.height() - 1);
    if (texture_.isFloat()) return texture_.FloatRow(y);
    const int slot = y % kSlots;
    float* row = rows_.data() + std::size_t(slot) * std::size_t(texture_.width()) * 4;
    if (held_[slot] != y && texture_.isHalf()) {
        stagekernels::Best().halvesToFloats(row, texture_.HalfRow(y), texture_.width());
        held_[slot] = y;
    } else if (held_[slot] != y) {
        const std::uint8_t* bytes = texture_.image().At(0, y);
        const int w = texture_.width();
        int x = 0;
        for (; x + 4 <= w; x += 4) Float4::LoadBytes4(bytes + 4 * x, row + 4 * x);
        for (; x < w; ++x) Float4::FromBytes(bytes + 4 * x).Store(row + 4 * x);
        held_[slot] = y;
    }
    return row;
}

void WriteRow(RenderTexture& texture, int y, const float* row) {
    if (texture.isFloat()) {
        std::memcpy(texture.FloatRow(y), row, std::size_t(texture.width()) * 4 * sizeof(float));
        return;
    }
    if (texture.isHalf()) {
        stagekernels::Best().floatsToHalves(texture.HalfRow(y), row, texture.width());
        return;
    }
    std::uint8_t* bytes = texture.image().At(0, y);
    const int w = texture.width();
    int x = 0;
    for (; x + 4 <= w; x += 4) Float4::StoreBytes4(bytes + 4 * x, row + 4 * x);
    for (; x < w; ++x) Float4::Load(row + 4 * x).StoreBytes(bytes + 4 * x);
}

RowWriter::RowWriter(RenderTexture& texture) : texture_(texture) {
    if (!texture.isFloat()) row_.resize(std::size_t(texture.width()) * 4);
}

float* RowWriter::Begin(int y) { return texture_.isFloat() ? texture_.FloatRow(y) : row_.data(); }

void RowWriter::Commit(int y) {
    if (!texture_.isFloat()) WriteRow(texture_, y, row_.data());
}

namespace {

// Where the centre of output pixel i lands in a source of `from` pixels, for an output of `to`.
float SourceCentre(int i, int from, int to) { return (float(i) + 0.5f) * float(from) / float(to) - 0.5f; }

}  // namespace

BilinearRows::BilinearRows(const RenderTexture& source, int width, int height)
    : reader_(source), sourceWidth_(source.width()), sourceHeight_(source.height()), height_(height), doubled_(width == 2 * source.width()) {
    mixed_.resize(std::size_t(sourceWidth_) * 4);
    out_.resize(std::size_t(width) * 4);
    // Enlarging to exactly twice the width needs no table of taps (Double).
    if (doubled_) return;
    x0_.resize(std::size_t(width));
    x1_.resize(std::size_t(width));
    wx_.resize(std::size_t(width));
    for (int x = 0; x < width; ++x) {
        float s = SourceCentre(x, sourceWidth_, width);
        int i = int(std::floor(s));
        wx_[std::size_t(x)] = s - float(i);
        x0_[std::size_t(x)] = 4 * std::clamp(i, 0, sourceWidth_ - 1);
        x1_[std::size_t(x)] = 4 * std::clamp(i + 1, 0, sourceWidth_ - 1);
    }
}

const float* BilinearRows::Mixed(int y) {
    float s = SourceCentre(y, sourceHeight_, height_);
    int i = int(std::floor(s));
    const float wy = s - float(i);
    rowmath::Mix(mixed_.data(), reader_.Row(i), 1 - wy, reader_.Row(i + 1), wy, 4 * sourceWidth_);
    return mixed_.data();
}

const float* BilinearRows::Row(int y) {
    const float* m = Mixed(y);
    if (doubled_) {
        Double(m);
        return out_.data();
    }
    for (std::size_t x = 0; x < wx_.size(); ++x) {
        const Float4 w(wx_[x]);
        Float4 p = Float4::Load(m + x0_[x]);
        (p + (Float4::Load(m + x1_[x]) - p) * w).Store(out_.data() + 4 * x);
    }
    return out_.data();
}

// Each output pixel lies a quarter of a source pixel from its two nearest: 3/4 of the nearer one
// and 1/4 of the other (the same weights as the general loop, with no per-pixel look-ups).
void BilinearRows::Double(const float* m) {
    const Float4 near(0.75f), far(0.25f);
    float* out = out_.data();
    for (int i = 0; i < sourceWidth_; ++i) {
        const Float4 centre = Float4::Load(m + 4 * i) * near;
        const Float4 left = Float4::Load(m + 4 * std::max(i - 1, 0)), right = Float4::Load(m + 4 * std::min(i + 1, sourceWidth_ - 1));
        (centre + left * far).Store(out + 8 * i);
        (centre + right * far).Store(out + 8 * i + 4);
    }
}

BoxDownRows::BoxDownRows(const RenderTexture& source, int width, int height)
    : reader_(source), sourceWidth_(source.width()), sourceHeight_(source.height()), height_(height),
      halved_(width == source.width() / 2 && height == source.height() / 2) {
    // Padded by two pixels at either side, so the four taps of the edge pixels need no test.
    sum_.resize(std::size_t(sourceWidth_ + 4) * 4);
    out_.resize(std::size_t(width) * 4);
    if (halved_) {
        pair_.resize(std::size_t(sourceWidth_) * 4);
        return;
    }
    columns_.resize(std::size_t(width));
    for (int x = 0; x < width; ++x) columns_[std::size_t(x)] = int(std::floor(SourceCentre(x, sourceWidth_, width) + 0.5f)) - 2;
}

// At half size output pixel (x, y) covers source rows 2y − 1 … 2y + 2 and columns 2x − 1 … 2x + 2.
// Summed as pairs (2y − 1, 2y) and (2y + 1, 2y + 2), the lower pair of a row is the upper pair
// of the row before, and across, the pair sums of neighbouring pixels are shared: each source
// pixel is added about twice instead of four times.
const float* BoxDownRows::Halved(int y) {
    const int n = 4 * sourceWidth_;
    float* sum = sum_.data() + 8;
    if (pairRow_ != y - 1) rowmath::Add(pair_.data(), reader_.Row(2 * y - 1), reader_.Row(2 * y), n);
    rowmath::AddPairs(sum, pair_.data(), reader_.Row(2 * y + 1), reader_.Row(2 * y + 2), n);
    pairRow_ = y;
    // Edges clamp: the padding repeats the first and last column.
    std::memcpy(sum - 4, sum, 4 * sizeof(float));
    std::memcpy(sum + n, sum + n - 4, 4 * sizeof(float));
    const Float4 sixteenth(1.0f / 16);
    const int width = int(out_.size() / 4);
    Float4 left = Float4::Load(sum - 4) + Float4::Load(sum);  // columns −1, 0
    for (int x = 0; x < width; ++x) {
        const Float4 right = Float4::Load(sum + 8 * x + 4) + Float4::Load(sum + 8 * x + 8);  // columns 2x + 1, 2x + 2
        ((left + right) * sixteenth).Store(out_.data() + 4 * x);
        left = right;
    }
    return out_.data();
}

const float* BoxDownRows::Row(int y) {
    if (halved_) return Halved(y);
    const int first = int(std::floor(SourceCentre(y, sourceHeight_, height_) + 0.5f)) - 2;
    const float* r0 = reader_.Row(first);
    const float* r1 = reader_.Row(first + 1);
    const float* r2 = reader_.Row(first + 2);
    const float* r3 = reader_.Row(first + 3);
    float* sum = sum_.data() + 8;
    for (int x = 0; x < 4 * sourceWidth_; x += 4)
        ((Float4::Load(r0 + x) + Float4::Load(r1 + x)) + (Float4::Load(r2 + x) + Float4::Load(r3 + x))).Store(sum + x);
    // Edges clamp: the padding repeats the first and last column.
    for (int k = 1; k <= 2; ++k) {
        std::memcpy(sum - 4 * k, sum, 4 * sizeof(float));
        std::memcpy(sum + 4 * (sourceWidth_ - 1 + k), sum + 4 * (sourceWidth_ - 1), 4 * sizeof(float));
    }
    const Float4 sixteenth(1.0f / 16);
    for (std::size_t x = 0; x < columns_.size(); ++x) {
        const float* s = sum + 4 * columns_[x];
        (((Float4::Load(s) + Float4::Load(s + 4)) + (Float4::Load(s + 8) + Float4::Load(s + 12))) * sixteenth).Store(out_.data() + 4 * x);
    }
    return out_.data();
}

}  // namespace prelude
