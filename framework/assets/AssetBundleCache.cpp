/*
 * Finds assets by a key of version, bundle and asset name, opening bundles as needed. Get asks the
 * registered build map if there is one; otherwise LoadAssetBundle looks in objectCache, then has
 * LoadBundle open the bundle after its dependencies. Open prefers a downloaded file to the shipped
 * resource. The asynchronous path shares the bundle cache and tracks loads in flight in `cachings`
 * and `cachingTasks` until FinishCaching moves the result to objectCache. BundleHub::manifest must
 * be set before a bundle can be opened.
 */
#include "framework/assets/AssetBundleCache.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "engine/bundles/BundleNames.h"
#include "engine/core/Document.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleBuildMap.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/BundleHub.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/net/TService.h"
#include "framework/services/QualitySettingManager.h"
#include "framework/ui/TUIHelperMain.h"

namespace prelude {

namespace {

// Null when there is no quality setting or it holds no map; assets then come from bundles.
AssetBundleBuildMap* RegisteredBuildMap() {
    TQualitySetting* setting = QualitySettingManager::Instance()->qualitySetting.Get();
    return setting ? setting->assetBundleBuildMap.get() : nullptr;
}

}  // namespace

// Key and request are taken by value because the coroutine outlives the call that starts it, and
// references could dangle once it suspends.
FrameTask AssetBundleCache::FinishCaching(std::string key, AssetBundleRequest request) {
    co_await request;
    // A synchronous load of the same key may have finished during the wait; its object is kept, so
    // later callers get the same one.
    if (!objectCache.count(key)) objectCache[key] = request.asset();
    cachings.erase(key);
    cachingTasks.erase(key);
}

std::shared_ptr<Resource> AssetBundleCache::Get(const std::string& key, bool invokeAssert) {
    if (key.empty()) return nullptr;
    // Keys are written in lower case almost always; only one with capitals is copied (a sound's
    // every play comes through here).
    std::string lowered;
    const bool capitals = std::any_of(key.begin(), key.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
    if (capitals) lowered = ToLowerAscii(key);
    // Binds to one of two existing strings, so a lower-case key is not copied.
    const std::string& lower = capitals ? lowered : key;
    // The map's answer is final: a miss there does not fall back to bundles.
    if (AssetBundleBuildMap* map = RegisteredBuildMap()) return map->GetObject(lower, true);
    return LoadAssetBundle(lower);
}

// Keeps both the bundle and the asset cached. Failures are not cached, so the next call tries
// again. The cache is searched with the key as given, hence Get lowers it first.
std::shared_ptr<Resource> AssetBundleCache::LoadAssetBundle(const std::string& key) {
    if (auto it = objectCache.find(key); it != objectCache.end()) return it->second;
    auto parts = SplitAssetKey(ToLowerAscii(key));
    if (!parts) return nullptr;
    auto bundle = LoadBundle((*parts)[0], (*parts)[1], true);
    if (!bundle) {
        if (GameData_Main::scene() != GameData_Main::Scene::Loading)
            Log::Error(fmt::format("LoadBundle Fail {0}/{1}/{2}", (*parts)[0], (*parts)[1], (*parts)[2]));
        return nullptr;
    }
    auto asset = bundle->LoadAsset((*parts)[2]);
    if (!asset) {
        Log::Error(fmt::format("没有找到资源({0})", key));
        return nullptr;
    }
    objectCache[key] = asset;
    return asset;
}

// Leaves objectCache alone; bundles opened on the way go into the caller's list, not the shared
// cache.
std::shared_ptr<Resource> AssetBundleCache::LoadAssetBundle(const std::string& key, CacheList& cacheList) {
    auto parts = SplitAssetKey(ToLowerAscii(key));
    if (!parts) return nullptr;
    auto bundle = LoadBundle((*parts)[0], (*parts)[1], cacheList);
    return bundle ? bundle->LoadAsset((*parts)[2]) : nullptr;
}

// An installed file that exists but cannot be read as a bundle ends the attempt; the shipped copy
// is tried only when there is no such file.
std::shared_ptr<AssetBundle> AssetBundleCache::Open(const std::string& bundleVersion, const std::string& bundle, bool logged) {
    std::string installed = AssetBundleDownload::GetLocalath(bundle);
    if (logged) Log::Info(fmt::format("准备读取AB包:{0}__下载地址:{1}", bundle, installed));
    std::error_code ec;
    // With `ec` a file system error does not throw; it counts as no installed file.
    if (std::filesystem::is_regular_file(installed, ec)) {
        auto opened = AssetBundle::LoadFromFile(installed);
        if (!opened && logged) Log::Error(fmt::format("从文件读取AB包失败:{0}", installed));
        return opened;
    }
    std::string resource = fmt::format("GameAsset/{0}/{1}", bundleVersion, bundle);
    if (logged) Log::Info(fmt::format("不存在下载的AB,准备从resource读取:{0}", resource));
    auto shipped = World::Current().resources().Load<TextAsset>(resource);
    if (!shipped) {
        if (logged) Log::Error("没有找到AB:" + resource);
        return nullptr;
    }
    auto opened = AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(shipped->text.begin(), shipped->text.end()), resource);
    // The bundle holds its own copy of the bytes, so the resource need not stay loaded.
    World::Current().resources().Release(resource);
    if (!opened && logged) Log::Error(fmt::format("从内存读取AB包失败:{0}", resource));
    return opened;
}

// A null cacheList means the shared cache with logging; otherwise new dependencies go to the list
// and the progress and open messages are left out.
std::shared_ptr<AssetBundle> AssetBundleCache::OpenWithDependencies(const std::string& bundleVersion, const std::string& name, CacheList* cacheList) {
    if (!BundleHub::manifest) return nullptr;
    const bool logged = !cacheList;
    // A key's bundle part may come from a downloaded document; it names a file only when safe.
    if (!IsSafeBundleName(name)) {
        Log::Error(fmt::format("Bundle name '{}' is not a safe file name; nothing is opened", name));
        return nullptr;
    }
    // Every bundle needed, directly or not, its own needs before it: each is opened here once,
    // without walking further, so no manifest can make this recurse.
    for (auto& needed : BundleHub::manifest->GetAllDependencies(name)) {
        std::string dependency = ToLowerAscii(needed);
        if (logged) Log::Info(fmt::format("准备读取AB包依赖:{0}<--{1}", name, dependency));
        // Bundles in the shared cache are not opened again, even for a caller with its own list.
        if (bundleCaches.count(dependency)) continue;
        auto opened = Open(bundleVersion, dependency, logged);
        // A dependency that fails to open stops neither the others nor the bundle itself.
        if (!opened) continue;
        if (cacheList) cacheList->push_back(opened);
        else bundleCaches[dependency] = opened;
    }
    return Open(bundleVersion, name, logged);
}

std::shared_ptr<AssetBundle> AssetBundleCache::LoadBundle(const std::string& bundleVersion, const std::string& bundle, bool isCaching) {
    std::string name = ToLowerAscii(bundle);
    // Cached by bundle name alone, so bundleVersion matters only when the bundle is first opened.
    if (auto it = bundleCaches.find(name); it != bundleCaches.end()) return it->second;
    auto opened = OpenWithDependencies(bundleVersion, name, nullptr);
    // isCaching covers this bundle only; its dependencies are cached either way.
    if (opened && isCaching) bundleCaches[name] = opened;
    return opened;
}

std::shared_ptr<AssetBundle> AssetBundleCache::LoadBundle(const std::string& bundleVersion, const std::string& bundle, CacheList& cacheList) {
    std::string name = ToLowerAscii(bundle);
    // A bundle from the shared cache is returned without joining the list, so the list holds only
    // what was opened for it.
    if (auto it = bundleCaches.find(name); it != bundleCaches.end()) return it->second;
    auto opened = OpenWithDependencies(bundleVersion, name, &cacheList);
    if (opened) cacheList.push_back(opened);
    return opened;
}

// An empty key gives a handle with neither asset nor request, and a cached asset one that is
// already initialised. Null means that no load could be started.
std::shared_ptr<TAssetAsyncData> AssetBundleCache::GetAsync(const std::string& key) {
    auto handle = std::make_shared<TAssetAsyncData>();
    if (key.empty()) return handle;
    if (auto it = objectCache.find(key); it != objectCache.end()) {
        handle->Init(it->second);
        return handle;
    }
    std::string lower = ToLowerAscii(key);
    if (AssetBundleBuildMap* map = RegisteredBuildMap()) handle->manualAsset = map->GetObject(lower, true);
    auto request = LoadAssetBundleAsync(lower);
    if (!request) return nullptr;
    handle->request = *request;
    return handle;
}

std::optional<AssetBundleRequest> AssetBundleCache::LoadAssetBundleAsync(const std::string& key) {
    // Callers asking for a key already in flight share its request, so the asset is loaded once.
    if (auto it = cachings.find(key); it != cachings.end()) return it->second;
    auto parts = SplitAssetKey(key);
    if (!parts) return std::nullopt;
    auto bundle = LoadBundle((*parts)[0], (*parts)[1], true);
    if (!bundle) return std::nullopt;
    AssetBundleRequest request = bundle->LoadAssetAsync((*parts)[2]);
    // Stored before the task starts, because FinishCaching erases this entry when it ends.
    cachings.emplace(key, request);
    cachingTasks[key] = TService::Run(FinishCaching(key, request));
    return request;
}

// An addDepth of zero or less leaves the depths as the template has them.
SceneObject* AssetBundleCache::Instantiate(const std::string& resourceName, SceneObject* parent, bool invokeAssert, int addDepth) {
    auto go = Get<Template>(resourceName, invokeAssert);
    if (!go) return nullptr;
    SceneObject* object = PrefabLoader::Instantiate(go, parent);
    if (object && addDepth > 0) TUIHelperMain::AddDepth(object, addDepth, addDepth, false);
    return object;
}

SceneObject* AssetBundleCache::InstantiateTActor(SceneObject* parent) {
    // The template is kept between calls and fetched again once an unload has destroyed it.
    if (!tActorTemplate || AssetBundle::IsDestroyed(tActorTemplate)) tActorTemplate = Instance()->Get<Template>(kActorKey);
    if (!tActorTemplate) return nullptr;
    return PrefabLoader::Instantiate(tActorTemplate, parent);
}

void AssetBundleCache::Clear(bool unloadAllLoadedObjects) {
    objectCache.clear();
    // Tasks stop before their requests are destroyed: a woken FinishCaching would put entries back
    // into objectCache and erase from `cachings` during the loop over it.
    for (auto& [key, task] : cachingTasks) TService::Stop(task);
    cachingTasks.clear();
    // Loads in flight end now, done and without their assets, so their waiters go on at once.
    for (auto& [key, request] : cachings) request.Destroy();
    cachings.clear();
    ClearBundlesCache(unloadAllLoadedObjects);
}

// Reaches only the shared cache; bundles held in callers' lists are not unloaded here.
void AssetBundleCache::ClearBundlesCache(bool unloadAllLoadedObjects) {
    for (auto& [name, bundle] : bundleCaches) bundle->Unload(unloadAllLoadedObjects);
    bundleCaches.clear();
}

}  // namespace prelude
