#pragma once
#include "engine/core/Math.h"
#include "engine/image/PixelRect.h"
#include "engine/render/StageBackend.h"
#include "toolkit/core/Geometry.h"
#include "toolkit/core/UIGeometry.h"

namespace prelude {

class Image;

// Where the UI renderer draws a frame: pixels kept from one frame to the next, which the renderer
// changes only where the frame did. The software target is an Image in memory; the GLES one a
// texture drawn by OpenGL ES. Both give the pixels the software rasteriser defines.
class DrawTarget {
public:
    virtual ~DrawTarget() = default;

    virtual int width() const = 0;
    virtual int height() const = 0;
    // The same while the pixels kept are those drawn last; another value makes the renderer draw
    // the whole frame.
    virtual const void* surface() const = 0;
    // Before the frame's first drawing, and after its last one (a target that gathers its
    // drawing for the driver hands it over there).
    virtual void Begin() {}
    virtual void Finish() {}
    // Sets the rectangle to one colour.
    virtual void Fill(const PixelRect& rect, Color color) = 0;
    // Copies a picture of place's size (or larger: its top-left part) onto `place`, within the clip.
    virtual void Copy(const Image& picture, const PixelRect& place, const PixelRect& clip) = 0;
    // The same for a camera's picture that a stage back end keeps; a target that cannot take it
    // where it is copies its pixels read back.
    virtual void CopyPicture(const StagePicture& picture, const PixelRect& place, const PixelRect& clip) {
        Copy(picture.ReadPixels(), place, clip);
    }
    // Draws a widget's quad within the clip; every pixel the whole quad may change.
    virtual PixelRect Draw(const Affine2& toScreen, const UIQuad& quad, const PixelRect& clip) = 0;
};

}  // namespace prelude
