#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundles/AssetBundle.h"
#include "engine/core/FrameTask.h"
#include "engine/core/Resources.h"
#include "framework/assets/TAssetAsyncData.h"
#include "framework/data/Singleton.h"

namespace prelude {

class Template;

// Turns asset keys ("bundle_1/model.common/TActor", compared in lower case) into loaded assets.
// Bundles open with their dependencies (as the bundle manager's manifest lists them) from the
// installed file, or from the copy shipped as the built-in resource "GameAsset/<folder>/<bundle>";
// opened bundles and loaded assets are kept until cleared.
class AssetBundleCache : public SingletonN<AssetBundleCache> {
public:
    std::map<std::string, AssetBundleRequest> cachings;
    std::map<std::string, TaskHandle> cachingTasks;
    std::map<std::string, std::shared_ptr<AssetBundle>> bundleCaches;
    std::map<std::string, std::shared_ptr<Resource>> objectCache;
    std::shared_ptr<Template> tActorTemplate;

    using CacheList = std::vector<std::shared_ptr<AssetBundle>>;

    std::shared_ptr<Resource> Get(const std::string& key, bool invokeAssert = true);
    template <class T>
    std::shared_ptr<T> Get(const std::string& key, bool invokeAssert = true) {
        return std::dynamic_pointer_cast<T>(Get(key, invokeAssert));
    }
    std::vector<std::shared_ptr<Resource>> GetAll(const std::string& key) { return {}; }
    std::shared_ptr<TAssetAsyncData> GetAsync(const std::string& key);

    std::shared_ptr<AssetBundle> LoadBundle(const std::string& bundleVersion, const std::string& bundle, bool isCaching);
    std::shared_ptr<AssetBundle> LoadBundle(const std::string& bundleVersion, const std::string& bundle, CacheList& cacheList);
    std::shared_ptr<Resource> LoadAssetBundle(const std::string& key);
    std::shared_ptr<Resource> LoadAssetBundle(const std::string& key, CacheList& cacheList);
    std::optional<AssetBundleRequest> LoadAssetBundleAsync(const std::string& key);

    SceneObject* Instantiate(const std::string& resourceName, SceneObject* parent, bool invokeAssert = true, int addDepth = 0);
    SceneObject* InstantiateTActor(SceneObject* parent);

    // Forgets every loaded asset, gives up the loads in flight (their assets are destroyed) and
    // closes the bundles.
    void Clear(bool unloadAllLoadedObjects);
    void ClearBundlesCache(bool unloadAllLoadedObjects);

    // Called on every new instance of an object template. The software renderer has no shaders,
    // so nothing needs rebinding; the hook stays the one place where that would happen.
    static void ShaderRebind(SceneObject*) {}

    static constexpr const char* kActorKey = "bundle_1/model.common/TActor";

private:
    // A member, not a free coroutine: clang 14 cannot build those with fuzzing instrumentation.
    FrameTask FinishCaching(std::string key, AssetBundleRequest request);
    // The installed file, else the shipped copy; none with the log lines when neither opens.
    std::shared_ptr<AssetBundle> Open(const std::string& bundleVersion, const std::string& bundle, bool logged);
    // Opens the bundles that `name` needs and then `name` itself (none when it does not open).
    // The dependencies are kept in `bundleCaches`, or handed to `cacheList` when one is given
    // (and then nothing is logged).
    std::shared_ptr<AssetBundle> OpenWithDependencies(const std::string& bundleVersion, const std::string& name, CacheList* cacheList);
};

}  // namespace prelude
