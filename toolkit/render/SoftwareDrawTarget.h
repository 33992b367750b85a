/*
 * Lets the renderer paint into an image held in memory.
 */
#pragma once
#include "engine/image/Image.h"
#include "toolkit/render/DrawTarget.h"

namespace prelude {

// Draws into an Image with the software rasteriser.
class SoftwareDrawTarget final : public DrawTarget {
public:
    explicit SoftwareDrawTarget(Image& image) : image_(image) {}

    int width() const override { return image_.width(); }
    int height() const override { return image_.height(); }
    // The image's address, so a new wrapper around the same image still counts as the same
    // surface.
    const void* surface() const override { return &image_; }
    void Fill(const PixelRect& rect, Color color) override;
    void Copy(const Image& picture, const PixelRect& place, const PixelRect& clip) override;
    PixelRect Draw(const Affine2& toScreen, const UIQuad& quad, const PixelRect& clip) override;

private:
    // Not owned: the image must outlive this target.
    Image& image_;
};

}  // namespace prelude
