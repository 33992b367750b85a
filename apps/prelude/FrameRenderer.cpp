/*
 * Sets up drawing through OpenGL ES when the options ask for it, and falls back to software when a
 * step of that fails. OpenWindow and HeadlessRenderer each obtain a context in their own way and
 * hand it to StartGles, which fills the FrameRenderer. After a failure the renderer's GLES members
 * stay as they were and a warning gives the reason.
 */
#include "apps/prelude/FrameRenderer.h"

#include "engine/core/Log.h"
#include "engine/window/Window.h"

namespace prelude {
namespace {

// The GLES target and stage at the screen's size in the context; on failure none of them stays.
Result<void> StartGles(const ClientOptions& options, FrameRenderer& renderer, Result<std::unique_ptr<GlesContext>> context) {
    if (!context) return context.error();
    auto target = GlesDrawTarget::Create(**context);
    if (!target) return target.error();
    if (auto resized = (*target)->Resize(options.screenWidth, options.screenHeight); !resized) return resized;
    GlesContext* made = context->get();
    auto stage = GlesStage::Create(GlesColorFormats([made](std::string_view name) { return made->HasExtension(name); }));
    if (!stage) return stage.error();
    // Only here, with every step that can fail done, does anything move into the renderer; an
    // earlier return destroys the local pieces and leaves it untouched.
    renderer.context = std::move(*context);
    renderer.gles = std::move(*target);
    renderer.stage = InstalledStage(std::move(*stage));
    Log::Info("Drawing through OpenGL ES on " + renderer.context->rendererName());
    return {};
}

void LogFallback(const std::string& error) { Log::Warning("OpenGL ES cannot be used here (" + error + "); drawing in software"); }

}  // namespace

Result<void> OpenWindow(const ClientOptions& options, const std::string& title, Window& window, FrameRenderer& renderer) {
    if (options.renderer == ClientOptions::Renderer::Gles) {
        auto started = window.Open(options.screenWidth, options.screenHeight, title, WindowGraphics::Gles);
        // A failed window and a failed GLES setup end up in the same result, so one warning covers
        // both before Open is called again without asking for GLES.
        if (started) started = StartGles(options, renderer, GlesContext::ForWindow(window));
        if (started) return {};
        LogFallback(started.error().Text());
    }
    return window.Open(options.screenWidth, options.screenHeight, title);
}

FrameRenderer HeadlessRenderer(const ClientOptions& options) {
    FrameRenderer renderer;
    if (options.renderer != ClientOptions::Renderer::Gles) return renderer;
    if (auto started = StartGles(options, renderer, GlesContext::Headless()); !started) LogFallback(started.error().Text());
    return renderer;
}

}  // namespace prelude
