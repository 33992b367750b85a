#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"

namespace prelude {

// The assets that go into one bundle, as the authoring tools keep them. The game only carries the
// record: it has no assets, and editing it changes nothing.
class AssetBundleContainer : public Resource {
public:
    const std::vector<std::shared_ptr<Resource>>& assets() const { return assets_; }

    void ReplaceAsset(const std::string&, const std::shared_ptr<Resource>&) {}
    void Sort() {}
    void AddObject(const std::shared_ptr<Resource>&) {}
    void AddObjects(const std::vector<std::shared_ptr<Resource>>&) {}
    void Clean() {}
    // What the authoring tools would save; nothing in the game.
    std::string SaveJson() const { return {}; }

private:
    std::vector<std::shared_ptr<Resource>> assets_;
};

}  // namespace prelude
