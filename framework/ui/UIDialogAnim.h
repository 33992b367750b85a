#pragma once
#include <cstdint>

#include "tween/Ease.h"
#include "tween/Tween.h"

namespace prelude {

class SceneObject;

// The three ways a dialog opens and closes (a zoom, a slide by its own width, a fade), each with
// a linear fade of the dialog's root widget, and the defaults that dialog templates take unless
// they bring their own parameters. The defaults are class-wide so the game module can retune
// every dialog at once.
class UIDialogAnim {
public:
    // Stored in dialog templates as numbers: append only.
    enum class EnumAnimType : std::int32_t { Scale = 0, Move = 1, Fade = 2 };
    enum class EnumPlayMode : std::int32_t { Both = 0, Open = 1, Close = 2 };
    enum class EnumMoveType : std::int32_t { Left = 0, Right = 1 };
    enum class EnumShowType : std::int32_t { Show = 0, Hide = 1 };

    static float defaultStartScale;
    static float defaultScaleStartAlpha;
    static Ease defaultScaleEaseType;
    static float defaultScaleTime;
    static float defaultMoveStartAlpha;
    static Ease defaultMoveEaseType;
    static float defaultMoveTime;
    static float defaultFadeStartAlpha;
    static bool isFadeUseScaleAnim;
    static float defaultFadeStartScale;
    static float defaultFadeTweenTime;
    static Ease defaultFadeEaseType;

    // Each returns the tween whose end is the end of the animation, or none when it builds none.
    static Tween DoSCaleAnim(SceneObject* target, float startScale, float startAlpha, float time, Ease ease,
                             EnumShowType showType);
    static Tween DoFadeAnim(SceneObject* target, float startScale, float startAlpha, bool useScale, float time, Ease ease,
                            EnumShowType showType);
    static Tween DoDialogMoveAnim(SceneObject* target, float startAlpha, float time, EnumMoveType moveType, Ease ease,
                                  EnumShowType showType);
    static Tween DoMoveAnim(SceneObject* target, float startX, float startAlpha, float time, Ease ease, EnumShowType showType);
};

}  // namespace prelude
