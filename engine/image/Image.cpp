/*
 * Stores pixels as R, G, B, A bytes and tracks when they change. Write access only raises a flag;
 * the next call of version() turns it into a fresh number, so a million pixel writes cost one
 * number. Copies and moves carry both flag and number. Packed colours hold red in the top byte
 * whatever the processor's byte order.
 */
#include "engine/image/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/image/Texture.h"

namespace prelude {
namespace {
std::uint8_t Byte(float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// For example {1, 0.5, 0, 1} gives 0xff8000ff: 0.5 × 255 = 127.5 rounds up to 128.
std::uint32_t PackColor(Color c) {
    return std::uint32_t(Byte(c.r)) << 24 | std::uint32_t(Byte(c.g)) << 16 | std::uint32_t(Byte(c.b)) << 8 | Byte(c.a);
}

Color UnpackColor(std::uint32_t v) {
    return {float(v >> 24 & 0xff) / 255.0f, float(v >> 16 & 0xff) / 255.0f, float(v >> 8 & 0xff) / 255.0f,
            float(v & 0xff) / 255.0f};
}

Image::Image(int width, int height, std::uint32_t rgba) {
    Resize(width, height);
    Fill(rgba);
}

// As copies and moves of the members would be; only the flag needs saying.
Image::Image(const Image& other)
    : width_(other.width_), height_(other.height_), pixels_(other.pixels_), version_(other.version_),
      written_(other.written_.load(std::memory_order_relaxed)) {}

Image::Image(Image&& other) noexcept
    : width_(other.width_), height_(other.height_), pixels_(std::move(other.pixels_)), version_(other.version_),
      written_(other.written_.load(std::memory_order_relaxed)) {}

Image& Image::operator=(const Image& other) {
    // The copy is complete before anything here changes, so a failed allocation leaves this image
    // as it was.
    if (this != &other) *this = Image(other);
    return *this;
}

Image& Image::operator=(Image&& other) noexcept {
    width_ = other.width_, height_ = other.height_, pixels_ = std::move(other.pixels_), version_ = other.version_;
    written_.store(other.written_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

std::uint32_t Image::Pixel(int x, int y) const {
    // In a const method this picks the const At, so reading a pixel does not mark the image as
    // written.
    const std::uint8_t* p = At(x, y);
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void Image::SetPixel(int x, int y, std::uint32_t rgba) {
    std::uint8_t* p = At(x, y);
    p[0] = std::uint8_t(rgba >> 24);
    p[1] = std::uint8_t(rgba >> 16);
    p[2] = std::uint8_t(rgba >> 8);
    p[3] = std::uint8_t(rgba);
}

// Clears the flag, so a pointer taken from data() or At() before this call must not be written
// through afterwards: that change would go unnoticed. It also writes a plain field, so calls on
// one image must not overlap.
std::uint64_t Image::version() const {
    if (written_.load(std::memory_order_relaxed)) {
        version_ = NewContentVersion();
        written_.store(false, std::memory_order_relaxed);
    }
    return version_;
}

void Image::Resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Nothing is marked or cleared here: the same size keeps pixels and version. A new size drops
    // the old picture and starts from zeros.
    if (width == width_ && height == height_) return;
    MarkWritten();
    width_ = width;
    height_ = height;
    pixels_.assign(std::size_t(width) * height * 4, 0);
}

void Image::Fill(std::uint32_t rgba) {
    MarkWritten();
    if (pixels_.empty()) return;
    const std::uint8_t px[4] = {std::uint8_t(rgba >> 24), std::uint8_t(rgba >> 16), std::uint8_t(rgba >> 8), std::uint8_t(rgba)};
    // One row by hand, then doubling copies: far faster than a per-pixel loop on big screens.
    std::size_t row = std::size_t(width_) * 4;
    for (std::size_t i = 0; i < row; i += 4) std::memcpy(&pixels_[i], px, 4);
    // With rows of 400 bytes and 2000 in all, the filled part grows 400, 800, 1600, 2000. Since n
    // never exceeds done, source and target do not overlap, as memcpy requires.
    for (std::size_t done = row; done < pixels_.size();) {
        std::size_t n = std::min(done, pixels_.size() - done);
        std::memcpy(&pixels_[done], &pixels_[0], n);
        done += n;
    }
}

void Image::Fill(Color color) { Fill(PackColor(color)); }

}  // namespace prelude
