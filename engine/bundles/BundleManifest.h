#pragma once
#include <memory>
#include <string>
#include <unordered_map>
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
    // the wrong kind, a bundle listed twice, a name that could not be a file name in the bundle
    // folder, a dependency on a bundle that is not listed, bundles that need each other in a cycle.
    static std::shared_ptr<BundleManifest> Parse(const std::string& text);
    // The same errors for entries that do not make a manifest.
    static std::shared_ptr<BundleManifest> Create(std::vector<Entry> bundles, std::vector<std::string> variants);
    // The bundles of a dependency cycle in order, the first repeated at the end ("a.a", "b.b",
    // "a.a"); empty when the needs form none. Dependencies that are not listed are left out.
    static std::vector<std::string> FindCycle(const std::vector<Entry>& bundles);
    std::string ToJson() const;

    std::vector<std::string> GetAllAssetBundles() const;
    const std::vector<std::string>& GetAllAssetBundlesWithVariant() const { return variants_; }
    // Empty for a bundle the manifest does not list.
    std::string GetAssetBundleHash(const std::string& bundle) const;
    std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
    // Every bundle needed directly or through others, each once, a bundle's own needs before it
    // (so they can be opened in this order). The walk keeps its own stack, so its cost is linear
    // in the manifest whatever the depth.
    std::vector<std::string> GetAllDependencies(const std::string& bundle) const;

private:
    void Index();
    std::vector<Entry> bundles_;
    std::vector<std::string> variants_;
    std::unordered_map<std::string, std::size_t> byName_;
    std::vector<std::vector<std::size_t>> needs_;  // each bundle's direct dependencies, by position
};

}  // namespace prelude
