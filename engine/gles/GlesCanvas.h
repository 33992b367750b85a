#pragma once
#include <memory>
#include <string>

#include "engine/base/Result.h"
#include "engine/image/PixelRect.h"

namespace prelude {

class GlesTexture;
class Image;

// The screen's picture as the GLES back end keeps it from frame to frame: an RGBA8 texture behind
// a framebuffer object, its rows in the order of an Image's (row 0 is the top of the screen). A
// frame draws only what changed into it; it is read back for screenshots and copied to a window
// to be shown.
class GlesCanvas {
public:
    GlesCanvas();
    ~GlesCanvas();
    GlesCanvas(const GlesCanvas&) = delete;
    GlesCanvas& operator=(const GlesCanvas&) = delete;

    // A new size loses the pixels; fails with the driver's status when the framebuffer is
    // incomplete.
    Result<void> Resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    // Draws from now on go into the canvas.
    void Bind() const;
    // The whole canvas into the image (of the canvas's size).
    void Read(Image& into) const;
    // Copies the canvas onto the default framebuffer (a window's back buffer), scaled into
    // `place` (GL pixels, y up) and black around it; one draw call.
    void CopyToScreen(const PixelRect& place) const;

private:
    std::unique_ptr<GlesTexture> texture_;
    unsigned framebuffer_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace prelude
