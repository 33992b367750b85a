/*
 * Turns a template's animation settings into one running tween and sees to it that the completion
 * is called whether or not a tween could be made. StartAnim picks the builder in UIDialogAnim by
 * animType, then either hands the completion to the tween that comes back or calls it before
 * returning.
 */
#include "framework/ui/UIAnimController.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace prelude {

Tween UIAnimController::StartAnim(UIDialogAnim::EnumShowType showType, std::function<void()> completion,
                                 UIDialogAnim::EnumMoveType moveType) {
    auto finishNow = [&completion] {
        if (completion) completion();
    };
    SceneObject* target = tweenTarget.Get();
    if (!target) {
        Log::Error("没设置动画对象");
        finishNow();
        return {};
    }
    // At time scale 0 the tweens, which advance by scaled time, would never reach their end, and
    // the completion would never come.
    if (world().time().timeScale <= 0) {
        finishNow();
        return {};
    }

    using Anim = UIDialogAnim;
    // The choice is all or nothing: with isUseDefaultAnim set, the template's own scale, alpha,
    // time and ease are ignored. A default Scale show, for instance, grows from 0 in 0.2 seconds
    // with InOutQuad. The move direction comes from the caller in both cases.
    const bool defaults = isUseDefaultAnim;
    Tween tween;
    switch (animType) {
        case Anim::EnumAnimType::Fade:
            tween = Anim::DoFadeAnim(target, defaults ? Anim::defaultFadeStartScale : startScale,
                                     defaults ? Anim::defaultFadeStartAlpha : startAlpha,
                                     defaults ? Anim::isFadeUseScaleAnim : isUseScale,
                                     defaults ? Anim::defaultFadeTweenTime : tweenTime,
                                     defaults ? Anim::defaultFadeEaseType : easeType, showType);
            break;
        case Anim::EnumAnimType::Move:
            tween = Anim::DoDialogMoveAnim(target, defaults ? Anim::defaultMoveStartAlpha : startAlpha,
                                           defaults ? Anim::defaultMoveTime : tweenTime, moveType,
                                           defaults ? Anim::defaultMoveEaseType : easeType, showType);
            break;
        case Anim::EnumAnimType::Scale:
            tween = Anim::DoSCaleAnim(target, defaults ? Anim::defaultStartScale : startScale,
                                      defaults ? Anim::defaultScaleStartAlpha : startAlpha,
                                      defaults ? Anim::defaultScaleTime : tweenTime,
                                      defaults ? Anim::defaultScaleEaseType : easeType, showType);
            break;
    }
    // Reached without a tween by an animType outside the three cases, by a target that is no
    // longer alive, and by a slide or a fade whose target has no UIWidget.
    if (!tween.IsActive()) {
        finishNow();
        return {};
    }
    if (completion) tween.set_onComplete(std::move(completion));
    return tween;
}

}  // namespace prelude
