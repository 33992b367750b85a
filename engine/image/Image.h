#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace prelude {

// An RGBA picture, 8 bits per channel, rows top to bottom, alpha not premultiplied. It is both what
// textures hold and what the renderer draws into (the screen's framebuffer).
class Image {
public:
    Image() = default;
    Image(int width, int height, std::uint32_t rgba = 0x000000ff);
    Image(const Image& other);
    Image(Image&& other) noexcept;
    Image& operator=(const Image& other);
    Image& operator=(Image&& other) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    // Write access: the pixels count as changed (see version()).
    std::uint8_t* data() {
        MarkWritten();
        return pixels_.data();
    }
    const std::uint8_t* data() const { return pixels_.data(); }
    std::size_t byteSize() const { return pixels_.size(); }

    std::uint8_t* At(int x, int y) {
        MarkWritten();
        return pixels_.data() + (std::size_t(y) * width_ + x) * 4;
    }
    const std::uint8_t* At(int x, int y) const { return pixels_.data() + (std::size_t(y) * width_ + x) * 4; }
    // 0xRRGGBBAA of one pixel.
    std::uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t rgba);

    // Same size keeps the memory; a new size reallocates.
    void Resize(int width, int height);
    void Fill(std::uint32_t rgba);
    void Fill(Color color);

    // A number no other content of any image has carried: it changes after any write access (or
    // resize) to these pixels, and a copy carries its original's. A copy of the pixels made
    // elsewhere (a GPU texture) stays valid while the version stays.
    std::uint64_t version() const;

private:
    // Threads drawing rows of one picture at once all mark it so.
    void MarkWritten() { written_.store(true, std::memory_order_relaxed); }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    mutable std::uint64_t version_ = 0;
    mutable std::atomic<bool> written_ = true;
};

// 0..1 colour to 0xRRGGBBAA, each channel clamped and rounded.
std::uint32_t PackColor(Color color);
Color UnpackColor(std::uint32_t rgba);

}  // namespace prelude
