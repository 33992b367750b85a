#pragma once
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"

namespace prelude {

// One bundle of the development asset map. The game carries no container assets, so it finds
// none; the structure still answers which bundles exist.
class TBundleBuildMapData {
public:
    std::string bundleName;
    std::string containerJson;  // authoring data, carried and never read
    const std::vector<std::shared_ptr<Resource>>& containerAssets() const { return containerAssets_; }
    std::shared_ptr<Resource> GetObject(const std::string& asset) const;
    bool ReplaceAsset(const std::string& asset, const std::shared_ptr<Resource>& replaceObject) { return true; }

private:
    std::vector<std::shared_ptr<Resource>> containerAssets_;
};

class TBundleCategoryBuildMapData {
public:
    std::string categoryName;
    std::vector<TBundleBuildMapData> assets;

    // "<category>.<bundle>", both in lower case.
    std::string FullName(const TBundleBuildMapData& entry) const;
    const TBundleBuildMapData* GetBundleMapData(const std::string& bundle) const;
    std::shared_ptr<Resource> GetObject(const std::string& bundle, const std::string& asset) const;
    bool ReplaceAsset(const std::string& bundle, const std::string& asset, const std::shared_ptr<Resource>& replaceObject);
};

class TBundleBuildMap {
public:
    std::string name;
    std::vector<TBundleCategoryBuildMapData> buildMapCategory;

    std::shared_ptr<Resource> GetObject(const std::string& bundle, const std::string& asset) const;
    const TBundleBuildMapData* GetBundleMapData(const std::string& bundle) const;
    void ReplaceAsset(const std::string& bundle, const std::string& asset, const std::shared_ptr<Resource>& replaceObject);
    std::size_t GetAssetCount() const;
};

// The development asset map: per version folder, the bundles by category. While a scene
// registers one, the asset bundle cache asks it instead of opening bundles. As a resource it is
// a JSON file:
//   {"buildMap": [{"name": "bundle_1", "buildMapCategory": [{"categoryName": "model",
//     "assets": [{"bundleName": "Common", "containerJson": "..."}]}]}]}
class AssetBundleBuildMap : public Resource {
public:
    static std::vector<std::string> Extensions() { return {".json"}; }
    static Result<std::shared_ptr<AssetBundleBuildMap>> FromFile(const std::filesystem::path& file);
    static Result<std::shared_ptr<AssetBundleBuildMap>> FromJson(const std::string& text, const std::string& origin);
    static constexpr std::array<const char*, 1> assetBundleVersions = {"bundle_1"};

    std::vector<TBundleBuildMap> buildMap;

    std::shared_ptr<Resource> GetObject(const std::string& path, bool invokeAssert) const;
    const TBundleBuildMapData* GetBundleMapData(const std::string& version, const std::string& bundleName) const;
    void ReplaceAsset(const std::string& path, const std::shared_ptr<Resource>& replaceObject);
};

}  // namespace prelude
