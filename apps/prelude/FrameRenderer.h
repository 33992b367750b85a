#pragma once
#include <memory>
#include <string>

#include "apps/prelude/ClientOptions.h"
#include "engine/gles/GlesContext.h"
#include "toolkit/render/GlesDrawTarget.h"

namespace prelude {

class Window;

// What draws the run's frames: OpenGL ES through `gles`, or the software renderer when it holds none.
struct FrameRenderer {
    std::unique_ptr<GlesContext> context;
    std::unique_ptr<GlesDrawTarget> gles;
};

// Opens the window, for GLES when --renderer gles asks for it; false when no window opens.
bool OpenWindow(const ClientOptions& options, const std::string& title, Window& window, FrameRenderer& renderer);
// The headless renderer --renderer gles asks for.
FrameRenderer HeadlessRenderer(const ClientOptions& options);

}  // namespace prelude
