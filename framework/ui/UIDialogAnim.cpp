#include "framework/ui/UIDialogAnim.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StaticState.h"
#include "framework/ui/TweenerHelper.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/tweeners/SceneTweenTarget.h"

namespace prelude {

float UIDialogAnim::defaultStartScale = 0.0f;
float UIDialogAnim::defaultScaleStartAlpha = 0.0f;
Ease UIDialogAnim::defaultScaleEaseType = Ease::InOutQuad;
float UIDialogAnim::defaultScaleTime = 0.2f;
float UIDialogAnim::defaultMoveStartAlpha = 0.0f;
Ease UIDialogAnim::defaultMoveEaseType = Ease::Linear;
float UIDialogAnim::defaultMoveTime = 0.2f;
float UIDialogAnim::defaultFadeStartAlpha = 0.0f;
bool UIDialogAnim::isFadeUseScaleAnim = false;
float UIDialogAnim::defaultFadeStartScale = 0.3f;
float UIDialogAnim::defaultFadeTweenTime = 0.15f;
Ease UIDialogAnim::defaultFadeEaseType = Ease::Linear;

namespace {

// The tweens of the animation each target plays now. A new animation of a target stops them
// first, so it takes over from the scale, position and alpha the target has at that moment and
// nothing else moves it (a dialog closed while it is still opening shrinks from where it stood).
struct TargetTweens {
    Ref<SceneObject> target;
    std::vector<Tween> tweens;
};
std::vector<TargetTweens> playing;

StaticReset reset([] {
    playing.clear();
    UIDialogAnim::defaultStartScale = 0.0f;
    UIDialogAnim::defaultScaleStartAlpha = 0.0f;
    UIDialogAnim::defaultScaleEaseType = Ease::InOutQuad;
    UIDialogAnim::defaultScaleTime = 0.2f;
    UIDialogAnim::defaultMoveStartAlpha = 0.0f;
    UIDialogAnim::defaultMoveEaseType = Ease::Linear;
    UIDialogAnim::defaultMoveTime = 0.2f;
    UIDialogAnim::defaultFadeStartAlpha = 0.0f;
    UIDialogAnim::isFadeUseScaleAnim = false;
    UIDialogAnim::defaultFadeStartScale = 0.3f;
    UIDialogAnim::defaultFadeTweenTime = 0.15f;
    UIDialogAnim::defaultFadeEaseType = Ease::Linear;
});

using ShowType = UIDialogAnim::EnumShowType;

// Stops what the target plays and forgets entries whose tweens have all ended, so the list stays
// as short as the animations under way.
void StopPlaying(SceneObject* target) {
    std::erase_if(playing, [target](TargetTweens& p) {
        if (p.target.Get() == target)
            for (Tween& t : p.tweens) t.Kill();
        return !p.target || p.target.Get() == target ||
               std::none_of(p.tweens.begin(), p.tweens.end(), [](const Tween& t) { return t.IsActive(); });
    });
}

Tween Track(SceneObject* target, Tween tween) {
    if (!tween.IsActive()) return tween;
    auto at = std::find_if(playing.begin(), playing.end(), [target](const TargetTweens& p) { return p.target.Get() == target; });
    if (at == playing.end()) at = playing.insert(playing.end(), {Ref<SceneObject>(target), {}});
    at->tweens.push_back(tween);
    return tween;
}

// The shown end is whatever the target has now; it is flattened to the hidden scale first (z
// as well, so a zooming dialog has no depth until it has opened).
Tween ScaleIn(SceneObject* target, float startScale, float time, Ease ease) {
    float shown = target->localScale().x;
    target->set_localScale({startScale, startScale, 0});
    return Track(target, TweenerHelper::Runner().Scale(MakeTweenTarget(target), {shown, shown, shown}, time).set_ease(ease));
}

Tween ScaleOut(SceneObject* target, float startScale, float time, Ease ease) {
    return Track(target, TweenerHelper::Runner().Scale(MakeTweenTarget(target), {startScale, startScale, startScale}, time).set_ease(ease));
}

// The alpha part of every animation is linear whatever the motion's curve. It is made before the
// motion's tween so that, finishing in the same frame, the alpha is final when the motion's
// completion runs.
Tween FadeWidget(SceneObject* target, float startAlpha, float time, ShowType showType) {
    auto* widget = target->GetComponent<UIWidget>();
    if (!widget) return {};
    if (showType == ShowType::Show)
        return Track(target, TweenerHelper::DoUIWidgetFade(widget, startAlpha, widget->alpha(), time, Ease::Linear));
    return Track(target, TweenerHelper::DoUIWidgetFade(widget, widget->alpha(), startAlpha, time, Ease::Linear));
}

bool Usable(SceneObject* target) { return target && target->IsAlive(); }

}  // namespace

Tween UIDialogAnim::DoSCaleAnim(SceneObject* target, float startScale, float startAlpha, float time, Ease ease,
                                EnumShowType showType) {
    if (!Usable(target)) return {};
    StopPlaying(target);
    FadeWidget(target, startAlpha, time, showType);
    if (showType == EnumShowType::Show) return ScaleIn(target, startScale, time, ease);
    return ScaleOut(target, startScale, time, ease);
}

Tween UIDialogAnim::DoFadeAnim(SceneObject* target, float startScale, float startAlpha, bool useScale, float time, Ease ease,
                               EnumShowType showType) {
    if (!Usable(target)) return {};
    StopPlaying(target);
    Tween fade = FadeWidget(target, startAlpha, time, showType);
    if (useScale) {
        if (showType == EnumShowType::Show) ScaleIn(target, startScale, time, ease);
        else ScaleOut(target, startScale, time, ease);
    }
    return fade;
}

Tween UIDialogAnim::DoDialogMoveAnim(SceneObject* target, float startAlpha, float time, EnumMoveType moveType, Ease ease,
                                     EnumShowType showType) {
    if (!Usable(target)) return {};
    auto* widget = target->GetComponent<UIWidget>();
    // The slide distance is the widget's width, so without a widget there is no hidden position to
    // work out.
    if (!widget) {
        Log::Error("DoDialogMoveAnim 缺少UIWidget");
        return {};
    }
    float x = target->localPosition().x;
    float width = static_cast<float>(widget->width());
    // Left names the direction of travel when opening, so the hidden place lies to the right. With
    // x 100 and width 400, Left hides at 500 and Right at -300; a show runs from there to 100, a
    // hide from 100 to there.
    float hiddenX = moveType == EnumMoveType::Left ? x + width : x - width;
    return DoMoveAnim(target, hiddenX, startAlpha, time, ease, showType);
}

Tween UIDialogAnim::DoMoveAnim(SceneObject* target, float startX, float startAlpha, float time, Ease ease, EnumShowType showType) {
    if (!Usable(target)) return {};
    StopPlaying(target);
    FadeWidget(target, startAlpha, time, showType);
    float endX = startX;
    if (showType == EnumShowType::Show) {
        endX = target->localPosition().x;
        target->set_localPosition({startX, target->localPosition().y, 0});
    }
    return Track(target, TweenerHelper::Runner().MoveLocalX(MakeTweenTarget(target), endX, time).set_ease(ease));
}

}  // namespace prelude
