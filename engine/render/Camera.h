#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/image/PixelRect.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/StageBackend.h"
#include "engine/render/StageRaster.h"

namespace prelude {

class ImageEffect;

// Looks at the stage orthographically from its object's position: `orthographicSize` world units
// from the centre of its view to the top. It draws the stage's sprites, particles and meshes (by
// render queue, then sorting order, then hierarchy order) into a render texture (floating point with allowHDR, so
// that bright parts keep their brightness for the effects; 8-bit, its output itself, when it has
// no effect to feed), runs the image effects on its object over it, and keeps the result as its output for the screen, within its viewport (fractions of
// the screen, from the bottom left).
// The installed stage back end (StageBackend.h) draws the same picture where it keeps pictures
// (a GPU's texture, see picture()); without one the software raster draws it.
//
// It draws only when what it shows changed: its renderers (content, place, order), the global
// shader properties, its effects' settings, its own settings or the screen's size. A still stage
// costs a comparison a frame.
class Camera : public Component {
public:
    Color backgroundColor{0, 0, 0, 1};
    float orthographicSize = 360;
    Vec2 viewportPosition{0, 0}, viewportSize{1, 1};
    bool allowHDR = true;
    int depth = 0;  // cameras with a lower depth are drawn first (further down)

    static void DescribeFields(auto& f) {
        f("backgroundColor", &Camera::backgroundColor)("orthographicSize", &Camera::orthographicSize)(
            "viewportPosition", &Camera::viewportPosition)("viewportSize", &Camera::viewportSize)("allowHDR", &Camera::allowHDR)(
            "depth", &Camera::depth);
    }

    using StageFilter = std::function<bool(const Renderer&)>;
    // Brings the output up to date for a screen of that size; true when it changed. `onStage`
    // tells which renderers are the stage's (all when not given).
    bool Render(int screenWidth, int screenHeight, const StageFilter& onStage = {});
    // The viewport on a screen of that size, in pixels (y down).
    PixelRect PixelRectOn(int screenWidth, int screenHeight) const;

    // Every camera enabled on an active object, in the order they were enabled, so that a frame
    // finds them without walking the scene (entries of a destroyed camera read as none).
    static const std::vector<Ref<Camera>>& enabledCameras();

    // The picture of the last Render, ARGB32, the size of its pixel rectangle; none when a stage
    // back end drew it.
    const RenderTexture* output() const { return backendDrew_ ? nullptr : output_.get(); }
    // The picture of the last Render where the installed stage back end keeps it; none when the
    // software raster drew it.
    const StagePicture* picture() const { return backendDrew_ ? picture_.get() : nullptr; }
    // Changes with every picture drawn.
    std::uint64_t outputVersion() const { return outputVersion_; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    // A renderer with its local space's map to world space.
    struct Placed {
        Renderer* renderer;
        PointMap map;
    };
    // The renderers this frame draws, in order, into stage_.
    void FindStageRenderers(const StageFilter& onStage);
    void FindEffects();
    std::uint64_t StateKey(const PixelRect& rect) const;
    void Draw(int width, int height);
    void RunEffects(RenderTexture* picture, std::size_t from, int width, int height, RenderTextureFormat format);

    std::unique_ptr<RenderTexture> output_;
    // Each path's picture is kept while the other draws, so switching costs no new one.
    std::unique_ptr<StagePicture> picture_;
    bool backendDrew_ = false;
    std::vector<StageItem> items_;
    std::vector<StageBatch> batches_;  // reused from picture to picture
    // Every renderer of the world as the scene graph of foundVersion_ placed it; those of the
    // frame; the enabled effects. Kept from frame to frame, so a still frame allocates nothing.
    std::vector<Placed> candidates_, stage_;
    bool found_ = false;
    std::uint64_t foundVersion_ = 0;
    std::vector<ImageEffect*> effects_;
    std::uint64_t outputVersion_ = 0;
    std::uint64_t drawnKey_ = 0;
};

}  // namespace prelude
