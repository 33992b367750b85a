#pragma once
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/StaticState.h"
#include "framework/ui/TUIFade.h"

namespace prelude {

// Shows or hides the small spinning icon that tells the player something is still loading.
class TUIRotationLoadingIcon : public Component {
public:
    Ref<SceneObject> loadingImage;

    static void DescribeFields(auto& f) { f("loadingImage", &TUIRotationLoadingIcon::loadingImage); }

    void Show(bool isShow);

protected:
    void Awake() override { Show(false); }
};

// The second persistent loading object: the screen fade and the loading icon. It outlives every
// scene, so a fade begun before a scene change finishes after it.
class TUILoadingEffect : public Component {
public:
    static constexpr const char* templatePath = "UI/OutGame/Common/ui_loading_effect";

    Ref<TUIFade> uiFade;
    Ref<TUIRotationLoadingIcon> uiRotationLoadingIcon;

    static Ref<TUILoadingEffect> _current;

    static void DescribeFields(auto& f) {
        f("uiFade", &TUILoadingEffect::uiFade)("uiRotationLoadingIcon", &TUILoadingEffect::uiRotationLoadingIcon);
    }

    // Made from its template when there is none; none, with an error log, when it cannot be.
    static TUILoadingEffect* current();
    // Never makes one.
    static bool CheckInstance() { return bool(_current); }

protected:
    void OnDestroy() override;

private:
    static const StaticReset resetClassState;
};

}  // namespace prelude
