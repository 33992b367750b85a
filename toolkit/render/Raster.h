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
// Sets the pixels of the rectangle to one colour.
void FillRect(Image& target, const PixelRect& rect, Color color);

}  // namespace prelude
