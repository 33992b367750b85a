#pragma once
#include "engine/core/Math.h"
#include "engine/image/Image.h"
#include "toolkit/core/UIGeometry.h"
#include "toolkit/render/DrawList.h"

namespace prelude {

// Draws a draw list into a framebuffer: cleared to the background, then every visible widget's
// quads in draw order.
class UIRenderer {
public:
    void Render(const DrawList& list, Image& target, Color background);

private:
    UIGeometry quads_;  // reused, so a frame allocates nothing once warmed up
};

}  // namespace prelude
