/*
 * Carries out drawing calls directly on the image: fills and quads go to the rasteriser, pictures
 * are copied row by row without blending.
 */
#include "toolkit/render/SoftwareDrawTarget.h"

#include <cstring>

#include "toolkit/render/Raster.h"

namespace prelude {

void SoftwareDrawTarget::Fill(const PixelRect& rect, Color color) { FillRect(image_, rect, color); }

void SoftwareDrawTarget::Copy(const Image& picture, const PixelRect& place, const PixelRect& clip) {
    const PixelRect r = place.Intersect(clip).Intersect({0, 0, image_.width(), image_.height()});
    // A picture smaller than its place is skipped whole, as its rows would be read past their end.
    if (r.empty() || picture.width() < place.x1 - place.x0 || picture.height() < place.y1 - place.y0) return;
    for (int y = r.y0; y < r.y1; ++y)
        std::memcpy(image_.At(r.x0, y), picture.At(r.x0 - place.x0, y - place.y0), std::size_t(r.x1 - r.x0) * 4);
}

PixelRect SoftwareDrawTarget::Draw(const Affine2& toScreen, const UIQuad& quad, const PixelRect& clip) {
    return DrawQuad(image_, toScreen, quad, clip);
}

}  // namespace prelude
