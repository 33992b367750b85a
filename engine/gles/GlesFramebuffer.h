#pragma once
#include <functional>
#include <memory>
#include <vector>
#include <string_view>

#include "engine/gles/GlesTexture.h"
#include "engine/image/Image.h"

namespace prelude {

enum class GlesColorFormat {
    Rgba8,    // what the screen shows
    Rgba16F,  // half floats: brightness above white survives for the effects
};

// Which colour formats the current context's framebuffers can take. Half floats need one of the
// extensions that make them renderable; without either, effects draw into 8-bit textures, and the
// first asker is told so in one log line.
class GlesColorFormats {
public:
    using ExtensionCheck = std::function<bool(std::string_view name)>;
    // Usually the context's HasExtension; tests give their own to deny one.
    explicit GlesColorFormats(ExtensionCheck hasExtension);

    // The format for pictures that keep brightness above white.
    GlesColorFormat Bright();

private:
    ExtensionCheck hasExtension_;
    int halfFloat_ = -1;  // unknown until first asked
};

// A texture with a framebuffer drawing into it: a camera's picture, a level of an effect's chain.
// Row 0 of the framebuffer is the picture's top row. Needs a current context for its whole life.
class GlesFramebuffer {
public:
    GlesFramebuffer(int width, int height, GlesColorFormat format);
    ~GlesFramebuffer();
    GlesFramebuffer(const GlesFramebuffer&) = delete;
    GlesFramebuffer& operator=(const GlesFramebuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    GlesColorFormat format() const { return format_; }
    const GlesTexture& texture() const { return texture_; }

    // Draws go here from now on, over the whole texture.
    void Bind() const;
    // The pixels as 8-bit RGBA, top row first (brightness above white clamped).
    Image ReadPixels() const;
    // The pixels as RGBA floats, top row first.
    std::vector<float> ReadFloats() const;
    // Replaces the pixels: `rgba` holds width × height × 4 floats, top row first.
    void Write(const float* rgba);

private:
    int width_, height_;
    GlesColorFormat format_;
    GlesTexture texture_;
    unsigned framebuffer_ = 0;
};

}  // namespace prelude

namespace prelude {

// Framebuffers lent for the span of one drawing and kept for the next, so that once the sizes
// repeat nothing is made again.
class GlesFramebufferPool {
public:
    GlesFramebuffer& Take(int width, int height, GlesColorFormat format);
    void Give(const GlesFramebuffer& framebuffer);
    int takenCount() const;

private:
    struct Slot {
        std::unique_ptr<GlesFramebuffer> framebuffer;
        bool taken = false;
    };
    std::vector<Slot> slots_;
};

}  // namespace prelude
