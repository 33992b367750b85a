#include "framework/launcher/SceneLoadUtil.h"

#include <optional>

#include "engine/bundles/AssetBundle.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleCache.h"

namespace prelude {

namespace {

constexpr const char* kSceneBundle = "scene.scene";

// The world that already reads scenes from the cached scene bundle.
World* sceneSourceOf = nullptr;
StaticReset reset([] { sceneSourceOf = nullptr; });

// Scenes become loadable by name from the scene bundle once it is in the cache.
void AddBundleSceneSource(World& world) {
    if (sceneSourceOf == &world) return;
    sceneSourceOf = &world;
    world.AddSceneSource([](const std::string& sceneName, std::string& origin) -> std::optional<std::string> {
        auto& caches = AssetBundleCache::Instance()->bundleCaches;
        auto it = caches.find(kSceneBundle);
        if (it == caches.end() || !it->second->Contains(sceneName)) return std::nullopt;
        auto scene = it->second->LoadAsset<TextAsset>(sceneName, AssetType::Scene);
        if (!scene) return std::nullopt;
        origin = it->second->origin() + "/" + sceneName;
        return scene->text;
    });
}

}  // namespace

AsyncOperation SceneLoadUtil::LoadScene(const std::string& sceneName) {
    if (sceneName != sceneNames[0]) {
        auto* cache = AssetBundleCache::Instance();
        if (!cache->bundleCaches.count(kSceneBundle)) cache->LoadBundle("bundle_1", kSceneBundle, true);
        AddBundleSceneSource(World::Current());
    }
    return World::Current().LoadSceneAsync(sceneName);
}

}  // namespace prelude
