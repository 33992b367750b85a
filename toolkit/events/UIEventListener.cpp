/*
 * Finds an object's listener or adds one, so repeated calls share it; a null object gives null.
 */
#include "toolkit/events/UIEventListener.h"

#include "engine/core/SceneObject.h"

namespace prelude {

UIEventListener* UIEventListener::Get(SceneObject* object) {
    if (!object) return nullptr;
    if (auto* l = object->GetComponent<UIEventListener>()) return l;
    return object->AddComponent<UIEventListener>();
}

}  // namespace prelude
