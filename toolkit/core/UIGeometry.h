#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "toolkit/core/Geometry.h"

namespace prelude {

class Image;

// One rectangle a widget draws, in the widget's local space. Its colour is final: tint, colour
// runs and inherited alpha already multiplied in.
struct UIQuad {
    RectF rect;
    Color color;
    // Source of the pixels: an RGBA image, a coverage mask, or neither (a solid fill).
    const Image* image = nullptr;
    const std::uint8_t* mask = nullptr;
    int maskStride = 0;
    RectF source;  // in source pixels, rows top to bottom
    bool opaque = false;  // every pixel of the image has full alpha, so it may simply be copied
};

// What a widget is given when asked for its quads.
struct GeometryContext {
    float pixelScale = 1;   // screen pixels per UI unit of the widget's root
    float finalAlpha = 1;   // the widget's own alpha times what it inherits
    float parentAlpha = 1;  // what it inherits alone
};

using UIGeometry = std::vector<UIQuad>;

}  // namespace prelude
