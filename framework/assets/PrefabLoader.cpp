/*
 * Loads object templates by resource path and builds scene objects from them. Load keeps templates
 * in one static map, which has no lock. A new object goes through Create, then Rebind, then
 * PlaceUnder if there is a parent; the typed variants in the header first check for the component
 * and call Reject when it is lacking.
 */
#include "framework/assets/PrefabLoader.h"

#include "engine/core/Document.h"
#include "engine/core/Resources.h"
#include "engine/core/StaticState.h"
#include "engine/core/TypeName.h"
#include "engine/json/JsonWriter.h"
#include "framework/assets/AssetBundleCache.h"

namespace prelude {
namespace {

// resourcesCache: created on first use, emptied by Clear.
std::unique_ptr<std::map<std::string, std::shared_ptr<Template>>>& Cache() {
    // Returned by reference so that callers can create or drop the map itself, not just change its
    // content.
    static std::unique_ptr<std::map<std::string, std::shared_ptr<Template>>> cache;
    return cache;
}

// Drops the map, where Clear only empties it; the next Load makes a new one.
StaticReset reset([] { Cache().reset(); });

}  // namespace

std::shared_ptr<Template> PrefabLoader::Load(const std::string& resourceName) {
    auto& cache = Cache();
    if (!cache) cache = std::make_unique<std::map<std::string, std::shared_ptr<Template>>>();
    if (auto it = cache->find(resourceName); it != cache->end()) return it->second;
    auto loaded = World::Current().resources().Load<Template>(resourceName);
    if (!loaded) {
        Log::Error("找不到相应的资源(" + resourceName + ")");
        return nullptr;
    }
    (*cache)[resourceName] = loaded;
    return loaded;
}

void PrefabLoader::Clear() {
    // The map goes first: its shared pointers would otherwise still hold the templates when
    // UnloadUnused looks for resources without a holder.
    if (auto& cache = Cache()) cache->clear();
    if (World::HasCurrent()) World::Current().resources().UnloadUnused();
}

std::size_t PrefabLoader::cachedCount() { return Cache() ? Cache()->size() : 0; }

SceneObject* PrefabLoader::Create(const Template& go, bool atOrigin) {
    SceneObject* object = go.Instantiate(nullptr);
    // The scale is left as the template has it; only PlaceUnder sets it to one.
    if (object && atOrigin) {
        object->set_localPosition({0, 0, 0});
        object->set_localRotation({});
    }
    return object;
}

void PrefabLoader::PlaceUnder(SceneObject* object, SceneObject* parent) {
    // The parent comes first, so the local values set below are relative to it and replace
    // whatever the move left there.
    object->SetParent(parent);
    object->set_localPosition({0, 0, 0});
    object->set_localRotation({});
    object->set_localScale(Vec3::One());
}

SceneObject* PrefabLoader::Instantiate(const std::string& resourceName, SceneObject* parent) {
    auto go = Load(resourceName);
    return go ? Instantiate(go, parent) : nullptr;
}

SceneObject* PrefabLoader::Instantiate(const std::shared_ptr<Template>& go, SceneObject* parent) {
    if (!go) return nullptr;
    SceneObject* object = Create(*go, true);
    if (!object) return nullptr;
    Rebind(object);
    if (parent) PlaceUnder(object, parent);
    return object;
}

SceneObject* PrefabLoader::Instantiate(const std::shared_ptr<Template>& go, const Ref<SceneObject>& parent) {
    return Instantiate(go, parent.Get());
}

void PrefabLoader::Rebind(SceneObject* object) { AssetBundleCache::ShaderRebind(object); }

// `name` is read after the object is destroyed, so it must not refer to a string the object owns.
void PrefabLoader::Reject(SceneObject* object, const std::string& name, const std::string& typeName) {
    // At once, not at the end of the frame: the caller gets none and finds nothing left behind.
    object->world().DestroyImmediate(object);
    Log::Error(name + " 리소스는 " + typeName + " type 이 아닙니다.");
}

// The first root names the template: {"name": "Door"} gives "Door", and a root without a name
// gives "GameObject". With no roots, or a first root that is not an object, the resource path is
// used.
std::string PrefabLoader::TemplateName(const Template& go) {
    const Json& roots = go.document().roots();
    if (!roots.empty() && roots[0].is_object()) return roots[0].value("name", std::string("GameObject"));
    return go.resourcePath();
}

std::string PrefabLoader::TypeName(const std::type_info& type) {
    return TypeDisplayName(type);
}

}  // namespace prelude
