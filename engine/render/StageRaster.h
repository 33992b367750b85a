#pragma once
#include <vector>

#include "engine/image/PixelRect.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderTexture.h"

namespace prelude {

// A 2D affine map of points: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct PointMap {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

// Draws one quad of a stage renderer into a render texture, within `clip`: `toPixels` maps the
// quad's local space onto the texture's pixels (y down). Pixels whose centre falls inside the quad are covered; the
// picture is sampled bilinearly within its source rectangle, multiplied by the quad's colour
// and `tint`, and blended over what is there by its alpha. Colours are not clamped, so a float
// texture keeps what is brighter than white.
void DrawStageQuad(RenderTexture& target, const PointMap& toPixels, const RenderQuad& quad, Color tint, const PixelRect& clip);

}  // namespace prelude

namespace prelude {

// Draws one triangle of a mesh the same way: pixels whose centre falls inside it (on a shared
// edge, in one of the two triangles only), its corners' colours blended across it, times `tint`.
void DrawStageTriangle(RenderTexture& target, const PointMap& toPixels, const RenderTriangle& triangle, Color tint,
                       const PixelRect& clip);

// What one renderer draws: its quads, then its triangles, mapped and tinted alike.
struct StageBatch {
    PointMap toPixels;
    Color tint;
    std::vector<RenderQuad> quads;
    std::vector<RenderTriangle> triangles;
};

// The whole picture: the background, then the batches in order. It is drawn a band of rows at a
// time, every batch into one band before the next, so that the band stays in the processor's cache
// and each pixel goes out to memory once, however many layers cover it. The bands are drawn on the
// row workers' threads (RowWorkers.h).
void DrawStage(RenderTexture& target, Color background, const std::vector<StageBatch>& batches, std::size_t count);

// The same picture in float, but no band of it is kept: each is drawn, with the row above and the
// row below it (where the picture has them), into a band texture of the drawing thread's own
// (RenderTexture::Band) and handed to take(band, y0, y1) for rows [y0, y1) while it is in the
// cache. The rows come out with the bits DrawStage gives them.
using TakeBand = void (*)(void* context, const RenderTexture& band, int y0, int y1);
void DrawStageBands(int width, int height, Color background, const std::vector<StageBatch>& batches, std::size_t count,
                    TakeBand take, void* context);

}  // namespace prelude
