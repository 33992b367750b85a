#include "framework/ui/TUIFade.h"

#include "engine/core/World.h"

namespace prelude {
namespace {

// Counts one fade in playCount for as long as it runs, including a fade whose task is stopped
// half-way (its owner destroyed, the service told to stop it): IsPlaying must not stay true.
class PlayingFade {
public:
    explicit PlayingFade(TUIFade* fade) : fade_(fade) { ++fade->playCount; }
    ~PlayingFade() { End(); }
    PlayingFade(const PlayingFade&) = delete;
    PlayingFade& operator=(const PlayingFade&) = delete;
    void End() {
        if (TUIFade* fade = fade_.Get()) --fade->playCount;
        fade_ = nullptr;
    }

private:
    Ref<TUIFade> fade_;
};

}  // namespace

void TUIFade::Awake() { SetAlpha(0); }

SceneObject* TUIFade::CachedSceneObject() {
    if (!cachedSceneObject) cachedSceneObject = sceneObject();
    return cachedSceneObject.Get();
}

void TUIFade::SetAlpha(float alpha) {
    if (UITexture* cover = fadeTexture.Get()) cover->set_alpha(alpha);
}

FrameTask TUIFade::FadeOut(float duration, UIFadeCallBack callback) { return ChangeTextureAlpha(0, 1, duration, std::move(callback)); }

FrameTask TUIFade::FadeIn(float duration, UIFadeCallBack callback) { return ChangeTextureAlpha(1, 0, duration, std::move(callback)); }

FrameTask TUIFade::ChangeTextureAlpha(float start, float end, float duration, UIFadeCallBack callback) {
    // The task may run on another object (the frame-task service) and outlive this component;
    // it then stops instead of touching a destroyed fade.
    Ref<TUIFade> self = this;
    World& world = this->world();
    const float speed = duration > 0 ? (end - start) / duration : 0;
    float elapsed = 0;
    PlayingFade playing(this);
    float alpha = start;
    for (;;) {
        SetAlpha(alpha);
        if (elapsed < duration) {
            co_await WaitForEndOfFrame{};
            if (!self) co_return;
            elapsed += static_cast<float>(world.time().deltaTime);
            alpha = start + elapsed * speed;
            continue;
        }
        SetAlpha(end);
        co_await WaitForEndOfFrame{};
        if (!self) co_return;
        break;
    }
    playing.End();
    if (callback) callback();
}

}  // namespace prelude
