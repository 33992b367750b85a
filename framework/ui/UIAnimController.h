#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "framework/ui/UIDialogAnim.h"

namespace prelude {

// Chooses, in a dialog template, how the dialog opens and closes and with which parameters.
class UIAnimController : public Component {
public:
    UIDialogAnim::EnumAnimType animType = UIDialogAnim::EnumAnimType::Scale;
    UIDialogAnim::EnumPlayMode playMode = UIDialogAnim::EnumPlayMode::Both;
    UIDialogAnim::EnumMoveType moveType = UIDialogAnim::EnumMoveType::Left;
    Ref<SceneObject> tweenTarget;
    bool isUseDefaultAnim = true;
    float startScale = 0;
    float tweenTime = 0;
    bool isUseScale = false;
    float startAlpha = 0;
    Ease easeType = Ease::Unset;

    static void DescribeFields(auto& f) {
        f("animType", &UIAnimController::animType)("playMode", &UIAnimController::playMode)(
            "moveType", &UIAnimController::moveType)("tweenTarget", &UIAnimController::tweenTarget)(
            "isUseDefaultAnim", &UIAnimController::isUseDefaultAnim)("startScale", &UIAnimController::startScale)(
            "tweenTime", &UIAnimController::tweenTime)("isUseScale", &UIAnimController::isUseScale)(
            "startAlpha", &UIAnimController::startAlpha)("easeType", &UIAnimController::easeType);
    }

    // Plays the show or hide animation. `completion` (may be empty) runs when it ends, or at once
    // when none plays: with the game paused (time scale 0 or less), or when nothing could be
    // built, so a closing dialog is never left on screen waiting for an animation that never came.
    // Answers the tween that carries the completion (none when it has run at once). It also ends
    // when its target dies, and then the completion runs too.
    Tween StartAnim(UIDialogAnim::EnumShowType showType, std::function<void()> completion, UIDialogAnim::EnumMoveType moveType);

    // The animations keep no state to prepare or undo; these stay for templates and game code
    // that call them around a replay.
    void SetInitData() {}
    void RevertUI() {}
    void Revert() {}
};

}  // namespace prelude
