/*
 * Stores a picture in one of three buffers, picked by its format at construction, and keeps a pool
 * of textures for reuse. Reading and clearing branch on the format because the other two buffers
 * stay empty. The pool owns its textures throughout: GetTemporary moves a kept or new one to the
 * taken list and hands out a bare pointer, and ReleaseTemporary moves it back.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/core/StaticState.h"
#include "engine/render/StageKernels.h"

namespace prelude {

RenderTexture::RenderTexture(int width, int height, RenderTextureFormat format)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), format_(format) {
    const std::size_t channels = std::size_t(width_) * std::size_t(height_) * 4;
    if (isFloat()) floats_.assign(channels, 0.0f);
    else if (isHalf()) halves_.assign(channels, 0);
    else image_ = Image(width_, height_, 0x00000000);
}

// Memory is made for `rows` rows, then the height is set to the whole picture's, so width() and
// height() describe the picture. Band(640, 480, 18) after HoldRows(100) has rows 100 to 117 and no
// others.
RenderTexture RenderTexture::Band(int width, int height, int rows) {
    RenderTexture band(width, std::max(rows, 1), RenderTextureFormat::ARGBFloat);
    band.height_ = std::max(height, 1);
    return band;
}

void RenderTexture::HoldRows(int first) { firstRow_ = first; }

Color RenderTexture::GetPixel(int x, int y) const {
    if (isFloat()) {
        const float* p = FloatRow(y) + 4 * x;
        return {p[0], p[1], p[2], p[3]};
    }
    if (isHalf()) {
        const Half* p = HalfRow(y) + 4 * x;
        return {FloatFromHalf(p[0]), FloatFromHalf(p[1]), FloatFromHalf(p[2]), FloatFromHalf(p[3])};
    }
    return UnpackColor(image_.Pixel(x, y));
}

namespace {

// `bytes` of memory filled with copies of the first `pixel` bytes already there, by doubling copies.
void Repeat(void* memory, std::size_t pixel, std::size_t bytes) {
    auto* p = static_cast<std::uint8_t*>(memory);
    // Each copy reads only the part already filled, so source and target never overlap, as memcpy
    // requires. With a 4-byte pixel and 20 bytes, `done` goes 4, 8, 16, 20, the last copy being
    // cut to 4.
    for (std::size_t done = pixel; done < bytes;) {
        const std::size_t n = std::min(done, bytes - done);
        std::memcpy(p + done, p, n);
        done += n;
    }
}

}  // namespace

void RenderTexture::Clear(Color color) {
    if (!isFloat() && !isHalf()) {
        image_.Fill(color);
        return;
    }
    ClearRows(color, 0, height_);
}

void RenderTexture::ClearRows(Color color, int y0, int y1) {
    // The clamp is against the picture's height, so for a band the caller must pass only rows it
    // holds.
    y0 = std::max(y0, 0), y1 = std::min(y1, height_);
    if (y1 <= y0) return;
    const float c[4] = {color.r, color.g, color.b, color.a};
    const std::size_t pixels = std::size_t(y1 - y0) * std::size_t(width_);
    if (isFloat()) {
        stagekernels::Best().fill(FloatRow(y0), int(pixels), c);
    } else if (isHalf()) {
        stagekernels::Best().floatsToHalves(HalfRow(y0), c, 1);
        Repeat(HalfRow(y0), 4 * sizeof(Half), pixels * 4 * sizeof(Half));
    } else {
        const std::uint32_t rgba = PackColor(color);
        std::uint8_t* first = image_.At(0, y0);
        // Shifting the packed value out from its top byte gives the same memory order on any
        // machine.
        for (int k = 0; k < 4; ++k) first[k] = std::uint8_t(rgba >> (24 - 8 * k));
        Repeat(first, 4, pixels * 4);
    }
}

namespace {

// Enough for an effect chain of 16 levels and the frame around it.
constexpr std::size_t kKeptTextures = 20;

struct Pool {
    std::vector<std::unique_ptr<RenderTexture>> taken, kept;
};

Pool& ThePool() {
    static Pool pool;
    static StaticReset reset([] {
        pool.taken.clear();
        pool.kept.clear();
    });
    return pool;
}

}  // namespace

// A reused texture still has its last user's pixels, while a new one is all zero, so the taker
// must clear it or write every pixel.
RenderTexture* RenderTexture::GetTemporary(int width, int height, int, RenderTextureFormat format) {
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("render texture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    Pool& pool = ThePool();
    auto match = std::find_if(pool.kept.rbegin(), pool.kept.rend(), [&](const auto& t) {
        return t->width() == width && t->height() == height && t->format() == format;
    });
    if (match != pool.kept.rend()) {
        // A reverse iterator's base() points one past its element, so it is stepped once first to
        // make erase hit the match itself.
        auto it = std::next(match).base();
        pool.taken.push_back(std::move(*it));
        pool.kept.erase(it);
    } else {
        pool.taken.push_back(std::make_unique<RenderTexture>(width, height, format));
    }
    return pool.taken.back().get();
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    Pool& pool = ThePool();
    auto it = std::find_if(pool.taken.begin(), pool.taken.end(), [&](const auto& t) { return t.get() == texture; });
    if (it == pool.taken.end()) return;  // not a temporary, or given back already
    pool.kept.push_back(std::move(*it));
    pool.taken.erase(it);
    // Textures are added at the back, so the front is the oldest; one is added per call, so
    // dropping one restores the limit.
    if (pool.kept.size() > kKeptTextures) pool.kept.erase(pool.kept.begin());
}

int RenderTexture::temporaryCount() { return int(ThePool().taken.size()); }

std::vector<std::pair<int, int>> RenderTexture::pooledSizes() {
    std::vector<std::pair<int, int>> sizes;
    for (auto& t : ThePool().kept) sizes.emplace_back(t->width(), t->height());
    return sizes;
}

}  // namespace prelude
