#pragma once
#include <string>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace prelude {

// The component kept in `slot`, on a hidden object of its own that survives scene changes; made
// on first use (and again once the object is gone). Services that run frame tasks of their own
// start them on it.
template <class T>
T* PersistentComponent(Ref<T>& slot, const std::string& objectName) {
    if (!slot) {
        World& world = World::Current();
        SceneObject* object = world.CreateObject(objectName);
        world.DontDestroyOnLoad(object);
        slot = object->AddComponent<T>();
    }
    return slot.Get();
}

}  // namespace prelude
