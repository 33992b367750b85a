#pragma once
#include <memory>
#include <string>

#include "engine/gles/GlesCanvas.h"
#include "engine/gles/GlesGlyphPages.h"
#include "engine/gles/GlesImageTextures.h"
#include "engine/gles/GlesQuadBatch.h"
#include "toolkit/render/DrawTarget.h"

namespace prelude {

class GlesContext;
class Window;

// Draws the UI through OpenGL ES 3 into a canvas kept on the GPU: the pictures as textures
// (uploaded once, again when they change), text coverage in glyph pages, each quad placed as the
// software rasteriser places it (so the pixels match it within a few levels on antialiased
// and sampled edges), clips as scissor rectangles, and consecutive quads of a texture and blend
// drawn together. A frame with no change draws nothing and presents nothing.
class GlesDrawTarget final : public DrawTarget {
public:
    // In the context current now; fails when a shader does not build.
    static Result<std::unique_ptr<GlesDrawTarget>> Create(GlesContext& context);

    // The canvas takes the screen's size (a new size loses its pixels and draws the next frame whole).
    Result<void> Resize(int width, int height);
    int width() const override { return canvas_.width(); }
    int height() const override { return canvas_.height(); }
    // A new canvas size is what loses the pixels, and the renderer sees that.
    const void* surface() const override { return this; }
    void Begin() override;
    void Finish() override;
    void Fill(const PixelRect& rect, Color color) override;
    void Copy(const Image& picture, const PixelRect& place, const PixelRect& clip) override;
    PixelRect Draw(const Affine2& toScreen, const UIQuad& quad, const PixelRect& clip) override;
    // A camera's picture drawn through GLES is drawn from its texture as it is.
    void CopyPicture(const StagePicture& picture, const PixelRect& place, const PixelRect& clip) override;
    // Copy for a picture already on the GPU (a camera's picture drawn through GLES): its texels
    // from (0, 0) onto `place`, within the clip.
    void CopyTexture(const GlesTexture& texture, const PixelRect& place, const PixelRect& clip);

    // The canvas's pixels (a screenshot), read back from the GPU.
    void Read(Image& into) const;
    // Shows the canvas in the window, scaled to fit, and swaps its buffers.
    void Present(Window& window);

    GlesImageTextures& textures() { return textures_; }
    GlesGlyphPages& glyphPages() { return glyphs_; }

private:
    GlesDrawTarget(GlesContext& context, std::unique_ptr<GlesQuadBatch> batch) : context_(context), batch_(std::move(batch)) {}

    GlesContext& context_;
    std::unique_ptr<GlesQuadBatch> batch_;
    GlesCanvas canvas_;
    GlesImageTextures textures_;
    GlesGlyphPages glyphs_;
};

}  // namespace prelude
