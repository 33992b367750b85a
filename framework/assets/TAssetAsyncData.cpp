/*
 * Gives one interface to an asset that is already at hand, comes from a built-in resource request,
 * or comes from a bundle request. Each Init sets one source and clears the other two, so an object
 * can be reused without an old source answering for the new one.
 */
#include "framework/assets/TAssetAsyncData.h"

#include "engine/core/Document.h"
#include "engine/core/Log.h"
#include "framework/assets/PrefabLoader.h"

namespace prelude {

std::shared_ptr<Resource> TAssetAsyncData::asset() const {
    std::shared_ptr<Resource> found;
    if (manualAsset) found = manualAsset;
    else if (resourceRequest && resourceRequest->isDone()) found = resourceRequest->asset();
    else if (request && request->isDone()) found = request->asset();
    // A destroyed asset reads as null even though isDone stays true, so callers must still check
    // the result.
    return AssetBundle::IsDestroyed(found) ? nullptr : found;
}

bool TAssetAsyncData::isDone() const {
    return manualAsset || (resourceRequest && resourceRequest->isDone()) || (request && request->isDone());
}

void TAssetAsyncData::Init(std::shared_ptr<Resource> asset) {
    manualAsset = std::move(asset);
    resourceRequest.reset();
    request.reset();
}

void TAssetAsyncData::Init(AssetBundleRequest bundleRequest) {
    request = std::move(bundleRequest);
    resourceRequest.reset();
    manualAsset = nullptr;
}

void TAssetAsyncData::Init(ResourceRequest builtInRequest) {
    resourceRequest = std::move(builtInRequest);
    request.reset();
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

// Relies on copies of an AsyncOperation sharing one completion state: `finish` completes its own
// copy, and that wakes the awaiter taken from `either`.
AsyncOperation::Awaiter TAssetAsyncData::operator co_await() const {
    AsyncOperation either;
    // With nothing left to wait for, the operation is completed up front; with no request set,
    // nothing else would ever complete it.
    if (isNull() || isDone()) {
        either.Complete();
        return either.operator co_await();
    }
    // A waiter resumes with whichever request finishes first.
    auto finish = [either]() mutable { either.Complete(); };
    if (resourceRequest) AsyncOperation(resourceRequest->operation()).OnCompleted(finish);
    if (request) AsyncOperation(request->operation()).OnCompleted(finish);
    return either.operator co_await();
}

}  // namespace prelude
