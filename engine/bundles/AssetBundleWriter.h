#pragma once
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/bundles/AssetType.h"

namespace prelude {

// Writes one asset bundle in the form AssetBundle reads, byte for byte the same for the same
// assets in the same order.
class AssetBundleWriter {
public:
    explicit AssetBundleWriter(std::string bundleName) : name_(std::move(bundleName)) {}

    // Refused, naming the asset, for a name already added (in any letter case) or not a safe file
    // name.
    Result<void> Add(const std::string& assetName, AssetType type, std::vector<std::uint8_t> bytes);
    Result<void> Write(const std::filesystem::path& file) const;
    std::size_t assetCount() const { return assets_.size(); }

private:
    struct Asset {
        std::string name;
        AssetType type;
        std::vector<std::uint8_t> bytes;
    };
    std::string name_;
    std::vector<Asset> assets_;
    std::set<std::string> lowerNames_;
};

}  // namespace prelude
