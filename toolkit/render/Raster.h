#pragma once
#include "engine/image/Image.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/UIGeometry.h"

namespace prelude {

// The software rasteriser: draws one quad of a widget into an RGBA framebuffer, blending by
// alpha. A pixel is covered when its centre lies inside the quad.
//
// Pictures drawn at their own size on whole pixels are copied pixel for pixel (text stays crisp);
// anything scaled or rotated is sampled bilinearly within its source rectangle, so neighbouring
// parts of an atlas or a nine-slice never bleed into each other.
void DrawQuad(Image& target, const Affine2& toScreen, const UIQuad& quad);

}  // namespace prelude
