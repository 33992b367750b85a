/*
 * Compares the package's snapshot with the local one through hash sets, so each entry costs one
 * lookup instead of a scan.
 */
#include "framework/assets/ShippedBundles.h"

#include <string_view>
#include <unordered_set>

namespace prelude {

std::vector<AssetBundleHashData> ShippedBundlesToCopy(const AssetBundleHashDataWrapper& package, const AssetBundleHashDataWrapper* local) {
    if (!local) return package.datas;
    std::unordered_set<std::string> held;
    // The newline keeps "ab" + "c" apart from "a" + "bc".
    for (auto& e : local->datas) held.insert(e.name + '\n' + e.hash);
    std::vector<AssetBundleHashData> result;
    for (auto& e : package.datas)
        if (!held.contains(e.name + '\n' + e.hash)) result.push_back(e);
    return result;
}

AssetBundleHashDataWrapper MergeShippedSnapshot(const AssetBundleHashDataWrapper& package, const AssetBundleHashDataWrapper* local) {
    AssetBundleHashDataWrapper merged = package;
    if (!local) return merged;
    // The views point into `package`, not `merged`, whose strings may move as entries are
    // appended.
    std::unordered_set<std::string_view> shipped;
    for (auto& e : package.datas) shipped.insert(e.name);
    for (auto& e : local->datas)
        if (!shipped.contains(e.name)) merged.datas.push_back(e);
    return merged;
}

}  // namespace prelude
