#pragma once
#include <memory>
#include <string>

#include "apps/prelude/ClientOptions.h"
#include "engine/gles/GlesContext.h"
#include "engine/gles/GlesStage.h"
#include "toolkit/render/GlesDrawTarget.h"

namespace prelude {

class Window;

// The stage back end of the cameras while this holds it; taken back when it goes (before the
// context it lives in).
class InstalledStage {
public:
    InstalledStage() = default;
    explicit InstalledStage(std::shared_ptr<StageBackend> stage) : stage_(std::move(stage)) { StageBackend::Install(stage_); }
    InstalledStage(InstalledStage&& other) noexcept : stage_(std::move(other.stage_)) {}
    InstalledStage& operator=(InstalledStage&& other) noexcept {
        Release();
        stage_ = std::move(other.stage_);
        return *this;
    }
    ~InstalledStage() { Release(); }

private:
    void Release() {
        if (stage_ && StageBackend::installed() == stage_.get()) StageBackend::Install(nullptr);
        stage_.reset();
    }
    std::shared_ptr<StageBackend> stage_;
};

// What draws the run's frames: OpenGL ES through `gles` (the UI) and `stage` (the cameras), or the
// software renderer when it holds none.
struct FrameRenderer {
    std::unique_ptr<GlesContext> context;
    std::unique_ptr<GlesDrawTarget> gles;
    InstalledStage stage;
};

// Opens the window, for GLES when --renderer gles asks for it; fails saying why when no window
// opens.
Result<void> OpenWindow(const ClientOptions& options, const std::string& title, Window& window, FrameRenderer& renderer);
// The headless renderer --renderer gles asks for.
FrameRenderer HeadlessRenderer(const ClientOptions& options);

}  // namespace prelude
