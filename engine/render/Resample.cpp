#include "engine/render/Resample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/Float4.h"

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
    if (held_[slot] != y) {
        const std::uint8_t* bytes = texture_.image().At(0, y);
        for (int x = 0; x < texture_.width(); ++x) Float4::FromBytes(bytes + 4 * x).Store(row + 4 * x);
        held_[slot] = y;
    }
    return row;
}

void WriteRow(RenderTexture& texture, int y, const float* row) {
    if (texture.isFloat()) {
        std::memcpy(texture.FloatRow(y), row, std::size_t(texture.width()) * 4 * sizeof(float));
        return;
    }
    std::uint8_t* bytes = texture.image().At(0, y);
    for (int x = 0; x < texture.width(); ++x) Float4::Load(row + 4 * x).StoreBytes(bytes + 4 * x);
}

namespace {

// Where the centre of output pixel i lands in a source of `from` pixels, for an output of `to`.
float SourceCentre(int i, int from, int to) { return (float(i) + 0.5f) * float(from) / float(to) - 0.5f; }

}  // namespace

BilinearRows::BilinearRows(const RenderTexture& source, int width, int height)
    : reader_(source), sourceWidth_(source.width()), sourceHeight_(source.height()), height_(height) {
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
    mixed_.resize(std::size_t(sourceWidth_) * 4);
    out_.resize(std::size_t(width) * 4);
}

const float* BilinearRows::Row(int y) {
    float s = SourceCentre(y, sourceHeight_, height_);
    int i = int(std::floor(s));
    const Float4 wy(s - float(i)), vy = Float4(1.0f) - wy;
    const float* a = reader_.Row(i);
    const float* b = reader_.Row(i + 1);
    for (int x = 0; x < 4 * sourceWidth_; x += 4) (Float4::Load(a + x) * vy + Float4::Load(b + x) * wy).Store(mixed_.data() + x);
    const float* m = mixed_.data();
    for (std::size_t x = 0; x < wx_.size(); ++x) {
        const Float4 w(wx_[x]);
        Float4 p = Float4::Load(m + x0_[x]);
        (p + (Float4::Load(m + x1_[x]) - p) * w).Store(out_.data() + 4 * x);
    }
    return out_.data();
}

BoxDownRows::BoxDownRows(const RenderTexture& source, int width, int height)
    : reader_(source), sourceWidth_(source.width()), sourceHeight_(source.height()), height_(height) {
    columns_.resize(std::size_t(width));
    for (int x = 0; x < width; ++x) columns_[std::size_t(x)] = int(std::floor(SourceCentre(x, sourceWidth_, width) + 0.5f)) - 2;
    // Padded by two pixels at either side, so the four taps of the edge pixels need no test.
    sum_.resize(std::size_t(sourceWidth_ + 4) * 4);
    out_.resize(std::size_t(width) * 4);
}

const float* BoxDownRows::Row(int y) {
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
