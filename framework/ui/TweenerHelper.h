#pragma once
#include "engine/core/Math.h"
#include "tween/Tween.h"

namespace prelude {

class SceneObject;
class UIWidget;

// Tweens of a widget's alpha and of a local position, on the current world's UI tweens (advanced
// once per frame by scaled game time). Each puts its target at the start value at once, so the
// first frame drawn already shows it.
class TweenerHelper {
public:
    static Tween DoUIWidgetFade(UIWidget* widget, float startAlpha, float endAlpha, float time, Ease ease);
    static Tween DoUIWidgetPos(SceneObject* transform, Vec3 startPosition, Vec3 endPosition, float time, Ease ease);

    // The tweens of the current world's UI, installing the UI system when it is missing so that
    // the tweens made here are advanced at all.
    static TweenRunner& Runner();
};

}  // namespace prelude
