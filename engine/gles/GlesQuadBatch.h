#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Math.h"
#include "engine/image/PixelRect.h"

namespace prelude {

class GlesProgram;
class GlesTexture;

// How a quad's colour meets the target's, the kinds the software blend has:
//   Copy  the source replaces the target (an opaque picture drawn as it is);
//   Over  straight-alpha source over the target: rgb = s·a + d·(1 − a), alpha = a + d·(1 − a)
//         (pictures with or without a tint, text coverage in the tint, solid colours).
enum class GlesBlend { Copy, Over };

// What a quad's pixels come from.
enum class GlesSample { Picture, Coverage, Solid };

// One quad in target pixels (x right, y down from the target's first row), each corner with the
// texel position it samples (in texels of its texture, texel centres at .5).
struct GlesQuad {
    Vec2 corner[4];
    Vec2 texel[4];
    // Samples are clamped to this range of texel positions: x0, y0, x1, y1.
    float texelRange[4] = {0, 0, 0, 0};
    Color color;
    GlesSample sample = GlesSample::Solid;
};

// Gathers quads and draws them with as few draw calls as their order allows: one per run of
// consecutive quads that share texture, blend and clip (solid quads join a run of any texture).
// Everything it draws goes to the framebuffer bound when it flushes.
class GlesQuadBatch {
public:
    static Result<std::unique_ptr<GlesQuadBatch>> Create();
    ~GlesQuadBatch();

    // The target's size in pixels: sets the viewport; the clip becomes the whole target.
    void Begin(int width, int height);
    // Pixels outside the rectangle stay as they are (the scissor).
    void SetClip(const PixelRect& clip);
    // Sets the rectangle (within the clip) to one colour; not a draw call.
    void Clear(const PixelRect& rect, Color color);
    // A quad sampling `texture` (none for solid quads).
    void Add(const GlesTexture* texture, GlesBlend blend, const GlesQuad& quad);
    // Draws what was gathered.
    void Flush();

private:
    GlesQuadBatch() = default;
    void Setup();

    std::unique_ptr<GlesProgram> program_;
    int targetSizeUniform_ = -1, textureSizeUniform_ = -1;
    unsigned vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
    std::size_t indexQuads_ = 0;  // quads the index buffer holds
    int width_ = 0, height_ = 0;
    PixelRect clip_;
    // The run being gathered.
    std::vector<float> vertices_;
    const GlesTexture* texture_ = nullptr;
    GlesBlend blend_ = GlesBlend::Over;
};

}  // namespace prelude
