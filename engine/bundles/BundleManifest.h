#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"

namespace prelude {

// What a build knows about all its bundles: each one's hash and the bundles it needs, and which
// bundles come in variants. Stored as JSON in the manifest bundle under kAssetName:
//   {"bundles": [{"name": "ui.common", "hash": "<sha-256 hex>", "dependencies": ["font.font"]}, ...],
//    "variants": ["ui.hd", "ui.sd"]}
class BundleManifest : public Resource {
public:
    static constexpr const char* kAssetName = "AssetBundleManifest";

    struct Entry {
        std::string name;
        std::string hash;
        std::vector<std::string> dependencies;  // direct
    };

    // std::runtime_error naming the problem when the text is not a manifest: not JSON, a member of
    // the wrong kind, a bundle listed twice, a dependency on a bundle that is not listed.
    static std::shared_ptr<BundleManifest> Parse(const std::string& text);
    static std::shared_ptr<BundleManifest> Create(std::vector<Entry> bundles, std::vector<std::string> variants);
    std::string ToJson() const;

    std::vector<std::string> GetAllAssetBundles() const;
    const std::vector<std::string>& GetAllAssetBundlesWithVariant() const { return variants_; }
    // Empty for a bundle the manifest does not list.
    std::string GetAssetBundleHash(const std::string& bundle) const;
    std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
    // Every bundle needed directly or through others, each once, a bundle's own needs before it
    // (so they can be opened in this order); a cycle is cut where it closes.
    std::vector<std::string> GetAllDependencies(const std::string& bundle) const;

private:
    void Index();
    void Collect(const std::string& bundle, std::vector<std::string>& out, std::vector<std::string>& path) const;
    std::vector<Entry> bundles_;
    std::vector<std::string> variants_;
    std::map<std::string, std::size_t> byName_;
};

}  // namespace prelude
