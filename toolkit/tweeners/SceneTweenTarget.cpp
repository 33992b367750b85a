/*
 * Wraps a scene object's local scale and position in getters and setters for the tweening library;
 * with an empty reference the getters give scale one and position zero, and the setters do
 * nothing.
 */
#include "toolkit/tweeners/SceneTweenTarget.h"

#include "engine/core/SceneObject.h"

namespace prelude {

TweenTarget MakeTweenTarget(SceneObject* object) {
    // The closures copy this Ref and test it at each call.
    Ref<SceneObject> ref = object;
    TweenTarget t;
    // No object reads as one already gone.
    t.life = object ? object->life() : std::make_shared<const ObjectLife>(ObjectLife{false});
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
