#include "apps/prelude/FrameRenderer.h"

#include "engine/core/Log.h"
#include "engine/window/Window.h"

namespace prelude {
namespace {

// The GLES target at the screen's size in the context, or the one line saying why software draws.
bool StartGles(const ClientOptions& options, FrameRenderer& renderer, std::string& error) {
    if (!renderer.context) return false;
    renderer.gles = GlesDrawTarget::Create(*renderer.context, error);
    if (renderer.gles && renderer.gles->Resize(options.screenWidth, options.screenHeight, error)) {
        GlesContext* context = renderer.context.get();
        if (auto stage = GlesStage::Create(GlesColorFormats([context](std::string_view name) { return context->HasExtension(name); }), error)) {
            renderer.stage = InstalledStage(std::move(stage));
            Log::Info("Drawing through OpenGL ES on " + renderer.context->rendererName());
            return true;
        }
    }
    renderer.gles.reset();
    renderer.context.reset();
    return false;
}

void LogFallback(const std::string& error) { Log::Warning("OpenGL ES cannot be used here (" + error + "); drawing in software"); }

}  // namespace

bool OpenWindow(const ClientOptions& options, const std::string& title, Window& window, FrameRenderer& renderer) {
    if (options.renderer == ClientOptions::Renderer::Gles) {
        std::string error;
        if (window.Open(options.screenWidth, options.screenHeight, title, WindowGraphics::Gles, &error)) {
            renderer.context = GlesContext::ForWindow(window, error);
            if (StartGles(options, renderer, error)) return true;
        }
        LogFallback(error);
    }
    return window.Open(options.screenWidth, options.screenHeight, title);
}

FrameRenderer HeadlessRenderer(const ClientOptions& options) {
    FrameRenderer renderer;
    if (options.renderer != ClientOptions::Renderer::Gles) return renderer;
    std::string error;
    renderer.context = GlesContext::Headless(error);
    if (!StartGles(options, renderer, error)) LogFallback(error);
    return renderer;
}

}  // namespace prelude
