#pragma once
#include <memory>
#include <span>

#include "engine/core/Math.h"
#include "engine/image/Image.h"
#include "engine/render/StageRaster.h"

namespace prelude {

class ImageEffect;
class Renderer;

// One renderer of a camera's picture, in drawing order: its local space's map onto the picture's
// pixels (y down) and what its shader multiplies its colours by.
struct StageItem {
    const Renderer* renderer;
    PointMap toPixels;
    Color tint;
};

// How a bloom effect blooms one picture, in the terms of "Hidden/Bloom"'s passes: the level chain
// starts at half the picture's size and halves `levels` − 1 times; none means the picture passes
// as it is.
struct BloomSettings {
    Vec4 filter;  // "_Filter"
    float intensity = 1;  // "_Intensity", linear
    int levels = 0;
    bool debug = false;
};

// Everything a camera's picture is made of, for one drawing of it.
struct StageFrame {
    int width = 0, height = 0;
    Color background;
    bool hdr = false;  // draw into a floating-point picture when effects follow
    std::span<const StageItem> items;
    std::span<ImageEffect* const> effects;
};

// A camera's picture where a back end keeps it (on a GPU, say).
class StagePicture {
public:
    virtual ~StagePicture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The pixels as the software raster would hold them (rows top to bottom, straight alpha).
    virtual Image ReadPixels() const = 0;
};

// Draws cameras' pictures elsewhere than in the software raster. Cameras still decide when to
// draw (only when what they show changed); a back end decides only how. Without one installed the
// software raster draws.
class StageBackend {
public:
    virtual ~StageBackend() = default;
    // Draws `frame` into `picture`, made anew (or resized) when it does not fit.
    virtual void Draw(const StageFrame& frame, std::unique_ptr<StagePicture>& picture) = 0;

    // The back end every camera draws through from now on; none brings back the software raster.
    static void Install(std::shared_ptr<StageBackend> backend);
    static StageBackend* installed();
};

}  // namespace prelude
