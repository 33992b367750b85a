#pragma once
#include <cstdint>

#include "engine/image/PixelRect.h"

namespace prelude {

class Image;

enum class GlesTextureFormat {
    Rgba8,      // an Image's pixels
    Coverage8,  // one byte a pixel: text coverage, read as the red channel
    Rgba16F,    // half floats, drawn into (a framebuffer's): brightness above white survives
};

// A 2D texture of the current context, sampled bilinearly and clamped at its edges. Rows run top
// to bottom as in an Image: texel row 0 is the image's first row.
class GlesTexture {
public:
    // Its pixels are undefined until uploaded.
    GlesTexture(int width, int height, GlesTextureFormat format);
    ~GlesTexture();
    GlesTexture(const GlesTexture&) = delete;
    GlesTexture& operator=(const GlesTexture&) = delete;

    // The whole image, which must have the texture's size (an RGBA8 texture).
    void Upload(const Image& image);
    // A rectangle of the texture from rows of `stride` bytes (4 a pixel for RGBA8, 1 for coverage;
    // a half-float texture takes none).
    void Update(const PixelRect& rect, const std::uint8_t* pixels, int stride);
    void Bind(int unit = 0) const;

    int width() const { return width_; }
    int height() const { return height_; }
    GlesTextureFormat format() const { return format_; }
    unsigned id() const { return id_; }

private:
    unsigned id_ = 0;
    int width_, height_;
    GlesTextureFormat format_;
};

}  // namespace prelude
