#pragma once
#include <memory>
#include <optional>

#include "engine/bundles/AssetBundle.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneObject.h"

namespace prelude {

// The handle of an asynchronous asset load: done when its asset is known at once (`manualAsset`)
// or its built-in-resource or bundle request has finished. A frame task waits for it with
// `co_await handle`. An asset destroyed meanwhile (its bundle closed with its objects) counts as
// none.
class TAssetAsyncData {
public:
    std::optional<ResourceRequest> resourceRequest;
    std::optional<AssetBundleRequest> request;
    std::shared_ptr<Resource> manualAsset;

    std::shared_ptr<Resource> asset() const;
    bool isDone() const;
    bool isNull() const { return !resourceRequest && !request && !manualAsset; }

    // Each sets one source and clears the other two.
    void Init(std::shared_ptr<Resource> asset);
    void Init(AssetBundleRequest bundleRequest);
    void Init(ResourceRequest resourceRequest);

    // A new copy of the template asset under `parent`, or none (not done, no asset, not a template).
    SceneObject* Instantiate(SceneObject* parent) const;

    AsyncOperation::Awaiter operator co_await() const;
};

}  // namespace prelude
