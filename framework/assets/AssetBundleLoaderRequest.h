#pragma once
#include <memory>

#include "engine/core/Document.h"
#include "framework/assets/BundleHub.h"

namespace prelude {

// A load that whoever holds it finishes by hand: it sets `asset`, then `isDone`. Its `Update`
// never ends it, so the holder alone decides; waiters (`co_await request->Until()`) look once a
// frame and resume once `isDone` is set.
template <class A>
class BasicLoaderRequest : public BundleLoadOperation {
public:
    bool isDone = false;
    std::shared_ptr<A> asset;

    bool Update() override { return true; }
    bool IsDone() override { return isDone; }
};

using AssetBundleLoaderRequest = BasicLoaderRequest<Resource>;
// The same for an object template.
using AssetBundleLoaderRequestSceneObject = BasicLoaderRequest<Template>;

}  // namespace prelude
