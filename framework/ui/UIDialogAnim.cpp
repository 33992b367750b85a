/*
 * Builds the scale, slide and fade animations of dialogs from tweens on the shared runner. The
 * shown state is not stored anywhere: a show reads it from the target as it stands, moves the
 * target to the hidden state and tweens back, while a hide tweens from the present values to the
 * hidden ones. The target must therefore be in its final shown state when a show starts. Of the
 * tweens started together, one is returned to carry the caller's completion.
 */
#include "framework/ui/UIDialogAnim.h"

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

// Undoes any retuning by game code when static state is reset. The values repeat the definitions
// above, and the two lists have to be changed together.
StaticReset reset([] {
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

// The shown end is whatever the target has now; it is flattened to the hidden scale first (z
// as well, so a zooming dialog has no depth until it has opened).
Tween ScaleIn(SceneObject* target, float startScale, float time, Ease ease) {
    // The x scale stands for all three axes, so a target at (2, 1, 1) opens to (2, 2, 2). It has
    // to be read before the next line overwrites it.
    float shown = target->localScale().x;
    target->set_localScale({startScale, startScale, 0});
    return TweenerHelper::Runner().Scale(MakeTweenTarget(target), {shown, shown, shown}, time).set_ease(ease);
}

// Starts from whatever scale the target has now, so a hide that begins halfway through a show does
// not jump. Unlike the start of a show, z ends at startScale and not at 0.
Tween ScaleOut(SceneObject* target, float startScale, float time, Ease ease) {
    return TweenerHelper::Runner().Scale(MakeTweenTarget(target), {startScale, startScale, startScale}, time).set_ease(ease);
}

// The alpha part of every animation is linear whatever the motion's curve. It is made before the
// motion's tween so that, finishing in the same frame, the alpha is final when the motion's
// completion runs.
Tween FadeWidget(UIWidget* widget, float startAlpha, float time, ShowType showType) {
    if (!widget) return {};
    // The widget's present alpha is the shown end in both directions. With alpha 0.8 and
    // startAlpha 0, a show runs from 0 to 0.8 and a hide from 0.8 to 0. The argument is read
    // before DoUIWidgetFade sets the start value.
    if (showType == ShowType::Show) return TweenerHelper::DoUIWidgetFade(widget, startAlpha, widget->alpha(), time, Ease::Linear);
    return TweenerHelper::DoUIWidgetFade(widget, widget->alpha(), startAlpha, time, Ease::Linear);
}

bool Usable(SceneObject* target) { return target && target->IsAlive(); }

}  // namespace

Tween UIDialogAnim::DoSCaleAnim(SceneObject* target, float startScale, float startAlpha, float time, Ease ease,
                                EnumShowType showType) {
    if (!Usable(target)) return {};
    // A target without a UIWidget gets no fade here and is still scaled.
    FadeWidget(target->GetComponent<UIWidget>(), startAlpha, time, showType);
    if (showType == EnumShowType::Show) return ScaleIn(target, startScale, time, ease);
    return ScaleOut(target, startScale, time, ease);
}

Tween UIDialogAnim::DoFadeAnim(SceneObject* target, float startScale, float startAlpha, bool useScale, float time, Ease ease,
                               EnumShowType showType) {
    if (!Usable(target)) return {};
    // The fade is the tween returned, so it decides when the animation ends. The optional scaling
    // runs beside it for the same time, and the ease given by the caller shapes only that scaling,
    // as the fade stays linear.
    Tween fade = FadeWidget(target->GetComponent<UIWidget>(), startAlpha, time, showType);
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
    FadeWidget(target->GetComponent<UIWidget>(), startAlpha, time, showType);
    // For a hide, startX is the destination and the target sets off from where it is.
    float endX = startX;
    if (showType == EnumShowType::Show) {
        // The resting x must be taken before the target is moved to startX. The move keeps y but
        // writes z as 0, and the tween changes x alone, so z stays 0 afterwards.
        endX = target->localPosition().x;
        target->set_localPosition({startX, target->localPosition().y, 0});
    }
    return TweenerHelper::Runner().MoveLocalX(MakeTweenTarget(target), endX, time).set_ease(ease);
}

}  // namespace prelude
