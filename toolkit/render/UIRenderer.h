#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/image/Image.h"
#include "engine/render/Renderer.h"
#include "toolkit/core/UIGeometry.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/DrawTarget.h"

namespace prelude {

// Draws a draw list into a framebuffer (a DrawTarget: an Image in memory, or a GLES texture):
// cleared to the background, the underlays (the cameras'
// pictures of the stage) copied over it in order, then every visible widget's quads and every
// renderer's in draw order. Renderers inside the UI are drawn unlit.
//
// It remembers what it drew, so a frame costs what changed in it: when the same widgets come in
// the same order, only the rectangles around those whose content (drawVersion), place, scale or
// alpha changed are cleared and drawn again (so is an underlay's rectangle when its picture
// changed), and a frame with no change leaves the framebuffer alone. A new framebuffer, size or background, or widgets added, removed or reordered, draw
// the whole frame. Either way the pixels are exactly those of drawing everything afresh.
class UIRenderer {
public:
    // A picture under the UI at a place of the framebuffer, the size of that place; `version`
    // changes whenever the picture does.
    struct Underlay {
        const Image* image = nullptr;
        PixelRect rect;
        std::uint64_t version = 0;
        // Where a stage back end drew it, in place of the image.
        const StagePicture* picture = nullptr;
    };

    // The parts of the framebuffer that changed; none when the frame is the one drawn last.
    const std::vector<PixelRect>& Render(const DrawList& list, DrawTarget& target, Color background,
                                         const std::vector<Underlay>& underlays = {});
    // Into an Image with the software rasteriser.
    const std::vector<PixelRect>& Render(const DrawList& list, Image& target, Color background,
                                         const std::vector<Underlay>& underlays = {});
    // The next Render draws the whole frame.
    void Invalidate() { target_ = nullptr; }

private:
    struct Drawn {
        const void* drawable = nullptr;  // the widget or the renderer
        std::uint64_t version = 0;
        Affine2 toScreen;
        float finalAlpha = 0, parentAlpha = 0, pixelScale = 0;
        PixelRect bounds;  // every pixel its quads may have touched

        bool SameAs(const DrawItem& item) const;
    };

    bool Visible(const DrawItem& item) const;
    // The item's quads into quads_.
    void Fill(const DrawItem& item);
    void PaintBackground(DrawTarget& target, const PixelRect& rect) const;
    Drawn Remember(const DrawItem& item, PixelRect bounds) const;
    // Draws the item's quads within the clip; the pixels they may touch.
    PixelRect DrawItemIn(const DrawItem& item, DrawTarget& target, const PixelRect& clip);
    PixelRect BoundsOf(const DrawItem& item, const DrawTarget& target);
    void DrawAll(const DrawList& list, DrawTarget& target);
    // Which rectangles to draw again, or false when the whole frame must be.
    bool ChangedRegions(const DrawList& list, const DrawTarget& target);
    void Draw(const DrawList& list, DrawTarget& target, Color background, const std::vector<Underlay>& underlays);

    const void* target_ = nullptr;
    int width_ = 0, height_ = 0;
    Color background_;
    std::vector<Drawn> drawn_;
    std::vector<Underlay> underlays_;
    std::vector<PixelRect> changed_;
    UIGeometry quads_;  // reused, so a frame allocates nothing once warmed up
    std::vector<RenderQuad> rendererQuads_;
};

}  // namespace prelude
