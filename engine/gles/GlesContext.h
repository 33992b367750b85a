#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/Result.h"

namespace prelude {

class Window;

// An OpenGL ES 3.0 context, current on the thread that made it: headless through EGL (Mesa's
// surfaceless platform, else a small pbuffer on the default display), or on a window opened for
// GLES. Every GLES object of the back end lives in the one context of the process. A context that
// cannot be made is an error that names the failing call and the EGL or SDL error; the caller
// then draws in software.
class GlesContext {
public:
    static Result<std::unique_ptr<GlesContext>> Headless();
    // The window must have been opened with WindowGraphics::Gles.
    static Result<std::unique_ptr<GlesContext>> ForWindow(Window& window);
    ~GlesContext();
    GlesContext(const GlesContext&) = delete;
    GlesContext& operator=(const GlesContext&) = delete;

    // Shows the window's back buffer (counted); headless there is nothing to show.
    void Swap();
    bool windowed() const;
    // Waits until the driver has carried out everything asked of it (to time a frame).
    void Finish();
    // Whether the driver offers a GL extension ("GL_EXT_color_buffer_half_float").
    bool HasExtension(std::string_view name) const;
    // The driver's own name for itself (GL_RENDERER), for the log.
    std::string rendererName() const;

private:
    struct Impl;
    explicit GlesContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace prelude
