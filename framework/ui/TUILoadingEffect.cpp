/*
 * Keeps the single holder of the screen fade and loading icon: current() builds it on demand and
 * returns the same one until its destruction empties the reference.
 */
#include "framework/ui/TUILoadingEffect.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/assets/PrefabLoader.h"

namespace prelude {

Ref<TUILoadingEffect> TUILoadingEffect::_current;
const StaticReset TUILoadingEffect::resetClassState([] { _current = nullptr; });

void TUIRotationLoadingIcon::Show(bool isShow) {
    if (loadingImage) loadingImage->SetActive(isShow);
}

TUILoadingEffect* TUILoadingEffect::current() {
    if (_current) return _current.Get();
    SceneObject* object = PrefabLoader::Instantiate(templatePath, static_cast<SceneObject*>(nullptr));
    if (!object) {
        Log::Error(std::string("TUILoadingEffect: the template ") + templatePath + " cannot be made");
        return nullptr;
    }
    World& world = object->world();
    auto* effect = object->GetComponent<TUILoadingEffect>();
    if (!effect) {
        // Removed at once and before _current is set, so a template without the component leaves
        // nothing behind and a later call can try again.
        world.DestroyImmediate(object);
        Log::Error(std::string("TUILoadingEffect: the template ") + templatePath + " has no TUILoadingEffect on its root");
        return nullptr;
    }
    world.DontDestroyOnLoad(object);
    _current = effect;
    object->SetParent(nullptr);
    // Away from the origin, where the scenes' own objects are; its root draws its own screen.
    object->set_position({10000, 10000, 0});
    return effect;
}

void TUILoadingEffect::OnDestroy() {
    // Only the registered instance clears the reference; destroying another copy leaves it intact.
    if (_current.Get() == this) _current = nullptr;
}

}  // namespace prelude
