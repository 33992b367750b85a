#pragma once
#include "engine/image/Image.h"
#include "engine/image/PixelRect.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/UIGeometry.h"

namespace prelude {

// The software rasteriser: draws one quad of a widget into an RGBA framebuffer, blending by
// alpha. A pixel is covered when its centre lies inside the quad.
//
// Pictures drawn at their own size on whole pixels are copied pixel for pixel (text stays crisp;
// opaque pictures without a tint are copied row by row); anything scaled or rotated is sampled
// bilinearly within its source rectangle, so neighbouring parts of an atlas or a nine-slice never
// bleed into each other.
//
// Drawing within a clip rectangle gives exactly the pixels the whole quad would give there, so a
// part of the screen can be drawn again on its own. Both answer every pixel the whole quad may
// change (QuadBounds without drawing).
PixelRect DrawQuad(Image& target, const Affine2& toScreen, const UIQuad& quad, const PixelRect& clip);
PixelRect DrawQuad(Image& target, const Affine2& toScreen, const UIQuad& quad);
PixelRect QuadBounds(const Image& target, const Affine2& toScreen, const UIQuad& quad);
PixelRect QuadBounds(int width, int height, const Affine2& toScreen, const UIQuad& quad);

// How the rasteriser draws a quad on a width × height framebuffer, for a back end that draws the
// same pixels another way:
//   Solid    the quad's colour over the pixels whose centres it covers;
//   Exact    the source's pixels copied one for one, its first pixel landing on (ox, oy);
//   Sampled  each covered pixel's centre mapped through toSource, sampled bilinearly with
//            texel indices clamped to the source rectangle.
struct QuadPlacement {
    enum class Kind { None, Solid, Exact, Sampled } kind = Kind::None;
    PixelRect bounds;  // every pixel it may touch
    Affine2 toSource;  // screen pixels to source pixels
    PixelRect source;  // the source pixels it reads
    int ox = 0, oy = 0;
    // Solid and Sampled quads drawn without rotation cover a rectangle of whole pixels.
    bool axisAligned = false;
    PixelRect covered;
};
QuadPlacement PlaceQuad(int width, int height, const Affine2& toScreen, const UIQuad& quad);
// Sets the pixels of the rectangle to one colour.
void FillRect(Image& target, const PixelRect& rect, Color color);

}  // namespace prelude
