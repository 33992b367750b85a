/*
 * Provides the off-screen pictures that effects draw into: a choice of pixel format, a texture
 * with its framebuffer, and a pool that lends such pairs out. A framebuffer's size and format are
 * fixed when it is made, which lets the pool hand it out again on an exact match. Reading and
 * writing convert between floats and bytes where the texture is 8-bit, so callers can use floats
 * with either format.
 */
#include "engine/gles/GlesFramebuffer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/gles/GlesReadback.h"

namespace prelude {

GlesColorFormats::GlesColorFormats(ExtensionCheck hasExtension) : hasExtension_(std::move(hasExtension)) {}

// The field goes from -1 to 0 or 1 on the first call, so the extensions are checked and the
// warning logged just once per object.
GlesColorFormat GlesColorFormats::Bright() {
    if (halfFloat_ < 0) {
        halfFloat_ = hasExtension_("GL_EXT_color_buffer_half_float") || hasExtension_("GL_EXT_color_buffer_float");
        if (!halfFloat_)
            Log::Warning("GLES: no half-float colour buffers (GL_EXT_color_buffer_half_float, GL_EXT_color_buffer_float): "
                         "effects draw into 8-bit textures");
    }
    return halfFloat_ ? GlesColorFormat::Rgba16F : GlesColorFormat::Rgba8;
}

// Sizes below 1 are raised to 1. The texture is built from the members, not the parameters, and so
// gets the raised size; this relies on width_ and height_ being declared before texture_.
GlesFramebuffer::GlesFramebuffer(int width, int height, GlesColorFormat format)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), format_(format),
      texture_(width_, height_, format == GlesColorFormat::Rgba16F ? GlesTextureFormat::Rgba16F : GlesTextureFormat::Rgba8) {
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.id(), 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // The destructor does not run when a constructor throws, so the framebuffer is deleted by
        // hand; the texture is a finished member and cleans up after itself.
        glDeleteFramebuffers(1, &framebuffer_);
        throw std::runtime_error(fmt::format("GLES: a {} x {} {} framebuffer is incomplete (status 0x{:x})", width_, height_,
                                             format == GlesColorFormat::Rgba16F ? "half-float" : "8-bit", status));
    }
}

GlesFramebuffer::~GlesFramebuffer() { glDeleteFramebuffers(1, &framebuffer_); }

void GlesFramebuffer::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, width_, height_);
}

Image GlesFramebuffer::ReadPixels() const {
    Image image(width_, height_);
    if (format_ == GlesColorFormat::Rgba8) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        ReadFramebuffer(image);
        return image;
    }
    const std::vector<float> floats = ReadFloats();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // Four floats per pixel: in a picture 4 wide, pixel (1, 2) starts at (2 × 4 + 1) × 4 =
            // 36.
            const float* p = floats.data() + (std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4;
            image.SetPixel(x, y, PackColor({p[0], p[1], p[2], p[3]}));
        }
    return image;
}

std::vector<float> GlesFramebuffer::ReadFloats() const {
    std::vector<float> floats(std::size_t(width_) * std::size_t(height_) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (format_ == GlesColorFormat::Rgba16F) {
        glReadPixels(0, 0, width_, height_, GL_RGBA, GL_FLOAT, floats.data());
        return floats;
    }
    std::vector<std::uint8_t> bytes(floats.size());
    // Rows must follow each other without padding, whatever alignment was set before; with 8, a
    // row of 3 pixels would take 16 bytes instead of 12.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::transform(bytes.begin(), bytes.end(), floats.begin(), [](std::uint8_t b) { return float(b) / 255.0f; });
    return floats;
}

void GlesFramebuffer::Write(const float* rgba) {
    glBindTexture(GL_TEXTURE_2D, texture_.id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (format_ == GlesColorFormat::Rgba16F) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_FLOAT, rgba);
        return;
    }
    std::vector<std::uint8_t> bytes(std::size_t(width_) * std::size_t(height_) * 4);
    // Clamping comes first, so 1.7 becomes 255 instead of wrapping round in the byte; 0.5 gives
    // 127.5, which rounds to 128.
    std::transform(rgba, rgba + bytes.size(), bytes.begin(),
                   [](float f) { return std::uint8_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); });
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
}

}  // namespace prelude

namespace prelude {

// A reused framebuffer still holds the pixels of its last use, so the borrower has to draw over or
// clear them. The reference stays valid while slots_ grows or shifts, because each framebuffer is
// held by pointer.
GlesFramebuffer& GlesFramebufferPool::Take(int width, int height, GlesColorFormat format) {
    for (Slot& s : slots_)
        if (!s.taken && s.framebuffer->width() == width && s.framebuffer->height() == height && s.framebuffer->format() == format) {
            s.taken = true;
            return *s.framebuffer;
        }
    // Enough for an effect chain of 16 levels and the pictures around it; beyond that the oldest
    // one not lent out makes way (sizes that stopped coming when the screen was resized).
    constexpr std::size_t kKept = 20;
    // New slots go to the end, so the first idle one is the oldest. When all are lent out none is
    // dropped and the pool grows past the limit.
    if (slots_.size() >= kKept)
        if (auto idle = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.taken; }); idle != slots_.end())
            slots_.erase(idle);
    slots_.push_back({std::make_unique<GlesFramebuffer>(width, height, format), true});
    return *slots_.back().framebuffer;
}

// Matches by address and does nothing for a framebuffer that is not in the pool. The reference
// should not be kept afterwards, since a later Take may lend the framebuffer again or destroy it.
void GlesFramebufferPool::Give(const GlesFramebuffer& framebuffer) {
    for (Slot& s : slots_)
        if (s.framebuffer.get() == &framebuffer) s.taken = false;
}

int GlesFramebufferPool::takenCount() const {
    return int(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.taken; }));
}

}  // namespace prelude
