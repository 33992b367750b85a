#pragma once
#include <vector>

#include "framework/assets/AssetBundleHashData.h"

namespace prelude {

// The bundles of the package's snapshot that the bundle folder lacks: all of them without a local
// snapshot, else those whose name and hash no local entry has. In package order.
std::vector<AssetBundleHashData> ShippedBundlesToCopy(const AssetBundleHashDataWrapper& package, const AssetBundleHashDataWrapper* local);

// The local snapshot once the shipped bundles are in place: the package's version and entries,
// then the local entries for bundles the package does not ship (a patch brought them).
AssetBundleHashDataWrapper MergeShippedSnapshot(const AssetBundleHashDataWrapper& package, const AssetBundleHashDataWrapper* local);

}  // namespace prelude
