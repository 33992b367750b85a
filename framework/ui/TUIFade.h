#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude {

// Covers the screen with a full-screen texture widget and changes its alpha over scaled game
// time: fading out hides the picture behind the cover, fading in clears it. Fades are frame tasks
// that the caller runs (on a component or the frame-task service) and may wait for.
class TUIFade : public Component {
public:
    using UIFadeCallBack = std::function<void()>;

    Ref<UITexture> fadeTexture;
    Ref<SceneObject> cachedSceneObject;
    // Fades in progress; several may run at once, and the last alpha applied in a frame wins.
    int playCount = 0;

    static void DescribeFields(auto& f) { f("fadeTexture", &TUIFade::fadeTexture); }

    bool IsPlaying() const { return playCount > 0; }
    SceneObject* CachedSceneObject();

    // Only the cover's alpha changes; its colour stays as authored.
    void SetAlpha(float alpha);
    FrameTask FadeOut(float duration, UIFadeCallBack callback = nullptr);
    FrameTask FadeIn(float duration, UIFadeCallBack callback = nullptr);

protected:
    void Awake() override;

private:
    FrameTask ChangeTextureAlpha(float start, float end, float duration, UIFadeCallBack callback);
};

}  // namespace prelude
