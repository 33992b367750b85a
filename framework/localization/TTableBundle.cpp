// The string table of the installed bundles, loaded once the patch flow has installed them.
#include <fmt/format.h>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleNames.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/localization/TTable.h"

namespace prelude {

std::shared_ptr<AssetBundle> TTable::stringTableBundle;

namespace {
StaticReset reset([] { TTable::stringTableBundle.reset(); });
}  // namespace

bool TTable::LoadAssetBundleStringTable() {
    // Assigned before the check, so a failed load leaves this member null and gives up its hold on
    // an earlier bundle, though the table itself is untouched.
    stringTableBundle = AssetBundleCache::Instance()->LoadBundle("bundle_1", stringTableBundleName, false);
    if (!stringTableBundle) return false;
    // The asset is looked up by its lower-case name, "tuistringtable".
    std::string assetName = ToLowerAscii("TUIStringTable");
    auto asset = stringTableBundle->LoadAsset<TextAsset>(assetName, AssetType::Json);
    if (!asset) {
        Log::Error(fmt::format("The string table \"{}\" is missing from bundle {}", assetName, stringTableBundleName));
        return false;
    }
    auto table = TUIStringTable::FromJson(asset->text, fmt::format("{}/{}", stringTableBundle->origin(), assetName));
    if (!table) {
        Log::Error(table.error().Text());
        return false;
    }
    // Only a parsed table gets this far, which is how the failures above leave the old one in use.
    // InitStringTable comes after the swap so that it works on the new table.
    _tUIStringTable = std::move(*table);
    InitStringTable();
    return true;
}

}  // namespace prelude
