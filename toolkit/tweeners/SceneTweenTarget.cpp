#include "toolkit/tweeners/SceneTweenTarget.h"

#include "engine/core/SceneObject.h"

namespace prelude {

TweenTarget MakeTweenTarget(SceneObject* object) {
    Ref<SceneObject> ref = object;
    TweenTarget t;
    t.alive = [ref] { return bool(ref); };
    t.localScale = [ref] { return ref ? ref->localScale() : Vec3::One(); };
    t.set_localScale = [ref](Vec3 s) {
        if (ref) ref->set_localScale(s);
    };
    t.localPosition = [ref] { return ref ? ref->localPosition() : Vec3{}; };
    t.set_localPosition = [ref](Vec3 p) {
        if (ref) ref->set_localPosition(p);
    };
    return t;
}

}  // namespace prelude
