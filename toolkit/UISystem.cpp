/*
 * Runs the toolkit inside a world's frame loop. Install() puts a UISystem on an object that
 * outlives scene loads, and Hook() adds its work to three phases: input is routed in Messages,
 * tweens advance in AfterUpdate, and Render draws, presents and takes screenshots. Draw() reads
 * drawLists_.last(), so drawLists_.Get() must have run before it. Requested screenshots wait in
 * pendingCaptures_ until the cover lets them through, and take their pixels from DrawnFrame().
 */
#include "toolkit/UISystem.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/World.h"
#include "engine/image/Png.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/StableOrder.h"
#include "engine/window/Input.h"
#include "engine/window/Window.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/render/GlesDrawTarget.h"

namespace prelude {

// The options count only for the first call in a world; later calls return the existing system and
// ignore them.
UISystem& UISystem::Install(World& world, UISystemOptions options) {
    if (UISystem* existing = Find(world)) return *existing;
    SceneObject* holder = world.CreateObject("UI System");
    world.DontDestroyOnLoad(holder);
    auto* system = holder->AddComponent<UISystem>();
    system->Hook(options);
    return *system;
}

// Walks the world's objects on each call, with nothing remembered, and returns null if none has a
// UISystem.
UISystem* UISystem::Find(World& world) {
    for (auto* o : world.Objects(true))
        if (auto* s = o->GetComponent<UISystem>()) return s;
    return nullptr;
}

void UISystem::Hook(UISystemOptions options) {
    options_ = options;
    World& w = world();
    // Each callback tests this Ref before using the system, which may be gone by then. OnDestroy()
    // removes the frame hooks but not the scene handler, so for that one the test is all that
    // stops it.
    Ref<UISystem> self = this;
    hooks_.push_back(w.AddFrameHook(FramePhase::Messages, [self, &w] {
        if (!self) return;
        Window* window = self->options_.window;
        // Window events are polled first, then BeginFrame starts the input frame, and only then
        // does the router read the pointer events.
        if (window && window->isOpen() && !window->PollEvents()) w.Quit();
        Input::BeginFrame(w.time().frameCount);
        self->router_.Process(w, Input::pointerEvents());
    }));
    hooks_.push_back(w.AddFrameHook(FramePhase::AfterUpdate, [self, &w] {
        if (self) self->tweens_.Advance(float(w.time().deltaTime));
    }));
    hooks_.push_back(w.AddFrameHook(FramePhase::Render, [self, &w] {
        if (!self) return;
        // Comes before the early return, so the lists are also brought up to date on headless
        // frames that draw nothing.
        self->drawLists_.Get(w);
        Window* window = self->options_.window;
        const bool shown = window && window->isOpen();
        // Headless, pixels are drawn only for a screenshot.
        if (!shown && !self->CaptureDue()) return;
        const std::vector<PixelRect>& changed = self->Draw();
        // An unchanged frame is not presented again unless the window asks for one.
        if (shown && (!changed.empty() || window->needsFrame())) self->Show(changed);
        self->TakePendingCaptures();
    }));
    w.OnSceneLoaded([self](const std::string& scene) {
        if (self && self->recorder_) self->pendingCaptures_.push_back({"scene-" + scene, true});
    });
}

void UISystem::OnDestroy() {
    if (!sceneObject()) return;
    for (int id : hooks_) world().RemoveFrameHook(id);
    hooks_.clear();
}

const std::vector<PixelRect>& UISystem::Draw() {
    const ScreenState& screen = world().screen();
    // Done for GLES as well, as DrawnFrame() reads the pixels back into this image.
    framebuffer_.Resize(screen.width, screen.height);
    // Renderers inside a UI are the UI's to draw; the others stand on the stage.
    auto onStage = [](const Renderer& r) { return !UIRoot::Find(r.sceneObject()); };
    cameras_.clear();
    // The list of enabled cameras is shared by all worlds, so those of other worlds are left out.
    for (const Ref<Camera>& camera : Camera::enabledCameras())
        if (&camera->world() == &world()) cameras_.push_back(camera.Get());
    // Lower depth is drawn first; cameras of equal depth keep their order.
    StableSortInPlace(cameras_.begin(), cameras_.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    // Kept in a member because Capture() draws the same underlays again for the software recorder.
    underlays_.clear();
    for (Camera* camera : cameras_) {
        camera->Render(screen.width, screen.height, onStage);
        const PixelRect place = camera->PixelRectOn(screen.width, screen.height);
        if (const RenderTexture* picture = camera->output()) underlays_.push_back({&picture->image(), place, camera->outputVersion()});
        else if (const StagePicture* picture = camera->picture()) underlays_.push_back({nullptr, place, camera->outputVersion(), picture});
    }
    if (!options_.gles) return renderer_.Render(drawLists_.last(), framebuffer_, options_.background, underlays_);
    if (auto resized = options_.gles->Resize(screen.width, screen.height); !resized) throw std::runtime_error("GLES: " + resized.error().Text());
    const std::vector<PixelRect>& changed = renderer_.Render(drawLists_.last(), *options_.gles, options_.background, underlays_);
    // The new pixels are only in the GLES target now. The flag stays set over unchanged frames
    // until DrawnFrame() has read them back.
    if (!changed.empty()) framebufferBehind_ = true;
    return changed;
}

// Reads back from GLES only when someone needs the pixels, and once for several calls on the same
// frame.
const Image& UISystem::DrawnFrame() {
    if (options_.gles && framebufferBehind_) {
        options_.gles->Read(framebuffer_);
        framebufferBehind_ = false;
    }
    return framebuffer_;
}

void UISystem::Show(const std::vector<PixelRect>& changed) {
    if (options_.gles) options_.gles->Present(*options_.window);
    else options_.window->Present(framebuffer_, changed);
}

const Image& UISystem::Render() {
    DrawFrame();
    return DrawnFrame();
}

const std::vector<PixelRect>& UISystem::DrawFrame() {
    drawLists_.Get(world());
    return Draw();
}

// A capture marked afterCover waits until the cover is fully gone; any other only needs it to be
// less than opaque. At 0.4 the first waits and the second is taken. Without a cover function the
// opacity counts as 0.
bool UISystem::MayCapture(const PendingCapture& capture) const {
    const float covered = coverOpacity_ ? coverOpacity_() : 0.0f;
    return capture.afterCover ? covered <= 0 : covered < 1;
}

bool UISystem::CaptureDue() const {
    return std::any_of(pendingCaptures_.begin(), pendingCaptures_.end(), [this](const PendingCapture& c) { return MayCapture(c); });
}

void UISystem::TakePendingCaptures(bool all) {
    if (pendingCaptures_.empty()) return;
    // The list is moved out first because captures that must wait are pushed back into
    // pendingCaptures_ during the loop. Without a recorder, those that are due are dropped.
    auto pending = std::move(pendingCaptures_);
    pendingCaptures_.clear();
    for (auto& capture : pending) {
        if (!all && !MayCapture(capture)) pendingCaptures_.push_back(std::move(capture));
        else if (recorder_) Capture(capture.reason);
    }
}

// Takes everything still waiting, whatever the cover shows, from a frame drawn now.
void UISystem::FinishCaptures() {
    if (pendingCaptures_.empty()) return;
    Render();
    TakePendingCaptures(true);
}

bool UISystem::WriteScreenshot(const std::filesystem::path& file) { return WritePng(file, Render()); }

void UISystem::RecordScreenshots(const std::filesystem::path& folder) {
    recorder_ = std::make_unique<ScreenshotRecorder>(folder);
}

// Has an effect only together with RecordScreenshots(), since Capture() is reached only when
// recorder_ is set.
void UISystem::RecordSoftwareScreenshots(const std::filesystem::path& folder) {
    softwareRecorder_ = std::make_unique<ScreenshotRecorder>(folder);
}

std::optional<std::filesystem::path> UISystem::CaptureScreenshot(const std::string& reason) {
    if (!recorder_) return std::nullopt;
    // Earlier requests are written first, so the files are numbered in the order they were asked
    // for.
    FinishCaptures();
    DrawFrame();
    return Capture(reason);
}

// Needs recorder_ to be set, which both callers check. The software picture uses the same lists
// and underlays, so the two recorders show the same frame.
std::optional<std::filesystem::path> UISystem::Capture(const std::string& reason) {
    auto file = recorder_->Capture(reason, DrawnFrame());
    if (softwareRecorder_) {
        const ScreenState& screen = world().screen();
        softwareFrame_.Resize(screen.width, screen.height);
        softwareRenderer_.Render(drawLists_.last(), softwareFrame_, options_.background, underlays_);
        softwareRecorder_->Capture(reason, softwareFrame_);
    }
    return file;
}

// Without a recorder the request is dropped, not kept for later.
void UISystem::CaptureNextFrame(const std::string& reason) {
    if (recorder_) pendingCaptures_.push_back({reason});
}

// Installs a system with default options if the current world has none yet.
bool WriteScreenshot(const std::filesystem::path& file) { return UISystem::Install(World::Current()).WriteScreenshot(file); }

}  // namespace prelude
