#include "toolkit/UISystem.h"

#include "engine/core/World.h"
#include "engine/image/Png.h"
#include "engine/window/Input.h"
#include "engine/window/Window.h"

namespace prelude {

UISystem& UISystem::Install(World& world, UISystemOptions options) {
    if (UISystem* existing = Find(world)) return *existing;
    SceneObject* holder = world.CreateObject("UI System");
    world.DontDestroyOnLoad(holder);
    auto* system = holder->AddComponent<UISystem>();
    system->Hook(options);
    return *system;
}

UISystem* UISystem::Find(World& world) {
    for (auto* o : world.Objects(true))
        if (auto* s = o->GetComponent<UISystem>()) return s;
    return nullptr;
}

void UISystem::Hook(UISystemOptions options) {
    options_ = options;
    World& w = world();
    Ref<UISystem> self = this;
    hooks_.push_back(w.AddFrameHook(FramePhase::Messages, [self, &w] {
        if (!self) return;
        Window* window = self->options_.window;
        if (window && window->isOpen() && !window->PollEvents()) w.Quit();
        Input::BeginFrame(w.time().frameCount);
        self->router_.Process(w, Input::pointerEvents());
    }));
    hooks_.push_back(w.AddFrameHook(FramePhase::AfterUpdate, [self, &w] {
        if (self) self->tweens_.Advance(float(w.time().deltaTime));
    }));
    hooks_.push_back(w.AddFrameHook(FramePhase::Render, [self, &w] {
        if (!self) return;
        self->drawList_ = DrawList::Build(w);
        Window* window = self->options_.window;
        if (window && window->isOpen()) {
            const ScreenState& screen = w.screen();
            self->framebuffer_.Resize(screen.width, screen.height);
            self->renderer_.Render(self->drawList_, self->framebuffer_, self->options_.background);
            window->Present(self->framebuffer_);
        }
    }));
    hooks_.push_back(w.AddFrameHook(FramePhase::EndOfFrame, [self] {
        if (!self || self->pendingCaptures_.empty()) return;
        auto reasons = std::move(self->pendingCaptures_);
        self->pendingCaptures_.clear();
        for (auto& reason : reasons) self->CaptureScreenshot(reason);
    }));
    w.OnSceneLoaded([self](const std::string& scene) {
        if (self && self->recorder_) self->CaptureAtEndOfFrame("scene-" + scene);
    });
}

void UISystem::OnDestroy() {
    if (!sceneObject()) return;
    for (int id : hooks_) world().RemoveFrameHook(id);
    hooks_.clear();
}

const Image& UISystem::Render() {
    World& w = world();
    drawList_ = DrawList::Build(w);
    framebuffer_.Resize(w.screen().width, w.screen().height);
    renderer_.Render(drawList_, framebuffer_, options_.background);
    return framebuffer_;
}

bool UISystem::WriteScreenshot(const std::filesystem::path& file) { return WritePng(file, Render()); }

void UISystem::RecordScreenshots(const std::filesystem::path& folder) {
    recorder_ = std::make_unique<ScreenshotRecorder>(folder, [this]() -> const Image& { return Render(); });
}

std::optional<std::filesystem::path> UISystem::CaptureScreenshot(const std::string& reason) {
    if (!recorder_) return std::nullopt;
    return recorder_->Capture(reason);
}

void UISystem::CaptureAtEndOfFrame(const std::string& reason) {
    if (recorder_) pendingCaptures_.push_back(reason);
}

bool WriteScreenshot(const std::filesystem::path& file) { return UISystem::Install(World::Current()).WriteScreenshot(file); }

}  // namespace prelude
