#include "framework/assets/TAssetAsyncData.h"

#include "engine/core/Document.h"
#include "engine/core/Log.h"
#include "framework/assets/PrefabLoader.h"

namespace prelude {

std::shared_ptr<Resource> TAssetAsyncData::asset() const {
    if (manualAsset) return manualAsset;
    if (request && request->isDone()) return request->asset();
    return nullptr;
}

bool TAssetAsyncData::isDone() const { return manualAsset || (request && request->isDone()); }

void TAssetAsyncData::Init(std::shared_ptr<Resource> asset) {
    manualAsset = std::move(asset);
    request.reset();
}

void TAssetAsyncData::Init(AssetBundleRequest bundleRequest) {
    request = std::move(bundleRequest);
    manualAsset = nullptr;
}

SceneObject* TAssetAsyncData::Instantiate(SceneObject* parent) const {
    if (isNull() || !isDone()) return nullptr;
    auto go = std::dynamic_pointer_cast<Template>(asset());
    if (!go) return nullptr;
    SceneObject* object = PrefabLoader::Instantiate(go, parent);
    if (!object) Log::Info("instantiate failed!");
    return object;
}

AsyncOperation::Awaiter TAssetAsyncData::operator co_await() const {
    if (!isNull() && !isDone()) return request->operation().operator co_await();
    AsyncOperation done;
    done.Complete();
    return done.operator co_await();
}

}  // namespace prelude
