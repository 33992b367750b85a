#pragma once
#include "tween/Tween.h"

namespace prelude {

class SceneObject;

// The tweening library's view of a scene object: its local scale and position, alive while the
// object is, so a tween of a destroyed object ends early without touching it (and its completion
// runs).
TweenTarget MakeTweenTarget(SceneObject* object);

}  // namespace prelude
