#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"

namespace prelude {

class Template;

// Instantiates object templates: by path from the package's built-in resources (each path read
// once, until Clear), or from a template the caller holds (one taken from a bundle). A new object
// placed under a parent sits at a clean local transform: position zero, no rotation, scale one.
class PrefabLoader {
public:
    // The template at this resource path, loaded on first use; none (logged) when there is none.
    // A path that failed is tried again next time.
    static std::shared_ptr<Template> Load(const std::string& resourceName);
    // Forgets every loaded template and lets the engine drop resources nobody holds any more.
    static void Clear();

    // A new object at the origin with no rotation, or under the parent when one is given.
    static SceneObject* Instantiate(const std::string& resourceName, SceneObject* parent);
    static SceneObject* Instantiate(const std::shared_ptr<Template>& go, SceneObject* parent);
    // The same with a parent that may have been destroyed meanwhile (then: no parent).
    static SceneObject* Instantiate(const std::shared_ptr<Template>& go, const Ref<SceneObject>& parent);

    // The new object's T, or none: a template without a T leaves nothing behind.
    template <class T>
    static T* Instantiate(const std::shared_ptr<Template>& go, SceneObject* parent);
    // As above from a path; without a parent the object keeps the template's own position and
    // rotation.
    template <class T>
    static T* Instantiate(const std::string& resourceName, SceneObject* parent);

    // How many templates are cached, for tests and diagnostics.
    static std::size_t cachedCount();

private:
    static SceneObject* Create(const Template& go, bool atOrigin);
    static void PlaceUnder(SceneObject* object, SceneObject* parent);
    static void Rebind(SceneObject* object);
    static void Reject(SceneObject* object, const std::string& name, const std::string& typeName);
    static std::string TemplateName(const Template& go);
    static std::string TypeName(const std::type_info& type);

    template <class T>
    static T* Typed(SceneObject* object, SceneObject* parent, const std::string& name) {
        if (!object) return nullptr;
        T* component = object->GetComponent<T>();
        if (!component) {
            Reject(object, name, TypeName(typeid(T)));
            return nullptr;
        }
        Rebind(object);
        if (parent) PlaceUnder(object, parent);
        return component;
    }
};

template <class T>
T* PrefabLoader::Instantiate(const std::shared_ptr<Template>& go, SceneObject* parent) {
    if (!go) return nullptr;
    return Typed<T>(Create(*go, true), parent, TemplateName(*go));
}

template <class T>
T* PrefabLoader::Instantiate(const std::string& resourceName, SceneObject* parent) {
    auto go = Load(resourceName);
    if (!go) return nullptr;
    return Typed<T>(Create(*go, false), parent, resourceName);
}

}  // namespace prelude
