#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

namespace prelude::demo {

// Shows a picture of the installed bundles ("bundle_1/<bundle>/<asset>") in the texture widget of
// its object, so that a patched bundle changes what the scene shows.
class BundleTexture : public Component {
public:
    std::string assetKey;

    static void DescribeFields(auto& f) { f("assetKey", &BundleTexture::assetKey); }

protected:
    void Awake() override;
};

}  // namespace prelude::demo
