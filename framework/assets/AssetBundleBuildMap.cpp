/*
 * Parses the JSON asset map and answers lookups by walking down its levels: version, category,
 * bundle, asset. AssetBundleBuildMap lowers and splits a full key, picks the version, and passes
 * the bundle and asset parts on; each level below tries its entries in order. Stored names keep
 * their original case and are lowered at each comparison, so the lower levels expect arguments
 * already in lower case. Searches are linear, and returned bundle pointers point into the map's
 * own vectors.
 */
#include "framework/assets/AssetBundleBuildMap.h"

#include <fmt/format.h>

#include "engine/bundles/BundleNames.h"
#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/json/Json.h"

namespace prelude {

namespace {

// A missing member reads as an empty string, so an incomplete entry is kept and not rejected.
std::string Text(const JsonValue& object, std::string_view name) {
    const JsonValue* v = object.Find(name);
    return v ? v->AsString() : std::string();
}

}  // namespace

// The path must match exactly, case included; empty slots are skipped.
std::shared_ptr<Resource> TBundleBuildMapData::GetObject(const std::string& asset) const {
    for (auto& a : containerAssets_)
        if (a && a->resourcePath() == asset) return a;
    return nullptr;
}

// Category "model" and bundle "Common" give "model.common", the form of a key's bundle part.
std::string TBundleCategoryBuildMapData::FullName(const TBundleBuildMapData& entry) const {
    return fmt::format("{0}.{1}", ToLowerAscii(categoryName), ToLowerAscii(entry.bundleName));
}

// `bundle` must be the lower-case full name. The pointer is valid until `assets` changes.
const TBundleBuildMapData* TBundleCategoryBuildMapData::GetBundleMapData(const std::string& bundle) const {
    for (auto& entry : assets)
        if (FullName(entry) == bundle) return &entry;
    return nullptr;
}

std::shared_ptr<Resource> TBundleCategoryBuildMapData::GetObject(const std::string& bundle, const std::string& asset) const {
    const TBundleBuildMapData* entry = GetBundleMapData(bundle);
    return entry ? entry->GetObject(asset) : nullptr;
}

// False means the category has no such bundle, which sends TBundleBuildMap::ReplaceAsset on to the
// next one.
bool TBundleCategoryBuildMapData::ReplaceAsset(const std::string& bundle, const std::string& asset, const std::shared_ptr<Resource>& replaceObject) {
    for (auto& entry : assets)
        if (FullName(entry) == bundle) return entry.ReplaceAsset(asset, replaceObject);
    return false;
}

// A category that has the bundle but not the asset does not end the search; the next one is tried.
std::shared_ptr<Resource> TBundleBuildMap::GetObject(const std::string& bundle, const std::string& asset) const {
    for (auto& category : buildMapCategory)
        if (auto found = category.GetObject(bundle, asset)) return found;
    return nullptr;
}

const TBundleBuildMapData* TBundleBuildMap::GetBundleMapData(const std::string& bundle) const {
    for (auto& category : buildMapCategory)
        if (auto* found = category.GetBundleMapData(bundle)) return found;
    return nullptr;
}

void TBundleBuildMap::ReplaceAsset(const std::string& bundle, const std::string& asset, const std::shared_ptr<Resource>& replaceObject) {
    for (auto& category : buildMapCategory)
        if (category.ReplaceAsset(bundle, asset, replaceObject)) return;
}

// Counts bundle entries, not the assets inside them: categories with 3 and 2 bundles give 5.
std::size_t TBundleBuildMap::GetAssetCount() const {
    std::size_t count = 0;
    for (auto& category : buildMapCategory) count += category.assets.size();
    return count;
}

// A key that does not split into version, bundle and asset returns null without a log line, even
// with invokeAssert.
std::shared_ptr<Resource> AssetBundleBuildMap::GetObject(const std::string& path, bool invokeAssert) const {
    auto parts = SplitAssetKey(ToLowerAscii(path));
    if (!parts) return nullptr;
    std::shared_ptr<Resource> result;
    // The loop runs on after a match, so among versions of the same name the last one decides.
    for (auto& version : buildMap)
        if (ToLowerAscii(version.name) == (*parts)[0]) result = version.GetObject((*parts)[1], (*parts)[2]);
    if (!result && invokeAssert) Log::Error(fmt::format("Asset is not found : {0}", path));
    return result;
}

// Only the stored name is lowered, so `version` must arrive in lower case. The first version of
// that name decides, even when it lacks the bundle.
const TBundleBuildMapData* AssetBundleBuildMap::GetBundleMapData(const std::string& version, const std::string& bundleName) const {
    for (auto& map : buildMap)
        if (ToLowerAscii(map.name) == version) return map.GetBundleMapData(bundleName);
    return nullptr;
}

void AssetBundleBuildMap::ReplaceAsset(const std::string& path, const std::shared_ptr<Resource>& replaceObject) {
    auto parts = SplitAssetKey(ToLowerAscii(path));
    if (!parts) return;
    for (auto& version : buildMap)
        if (ToLowerAscii(version.name) == (*parts)[0]) version.ReplaceAsset((*parts)[1], (*parts)[2], replaceObject);
}

// Reads at most kMaxDocumentBytes; a read error is passed on as it is, and the path becomes the
// origin named in a parse error.
Result<std::shared_ptr<AssetBundleBuildMap>> AssetBundleBuildMap::FromFile(const std::filesystem::path& file) {
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (!text) return text.error();
    return FromJson(*text, file.string());
}

Result<std::shared_ptr<AssetBundleBuildMap>> AssetBundleBuildMap::FromJson(const std::string& text, const std::string& origin) {
    // A JsonError thrown at any depth discards the partly built map and comes back as one Error. A
    // document without "buildMap" is no error: it gives an empty map.
    try {
        JsonValue root = JsonValue::Parse(text);
        auto map = std::make_shared<AssetBundleBuildMap>();
        if (const JsonValue* versions = root.Find("buildMap"))
            for (auto& v : versions->Elements()) {
                TBundleBuildMap version{Text(v, "name"), {}};
                if (const JsonValue* categories = v.Find("buildMapCategory"))
                    for (auto& c : categories->Elements()) {
                        TBundleCategoryBuildMapData category{Text(c, "categoryName"), {}};
                        if (const JsonValue* bundles = c.Find("assets"))
                            for (auto& b : bundles->Elements()) {
                                TBundleBuildMapData entry;
                                entry.bundleName = Text(b, "bundleName");
                                entry.containerJson = Text(b, "containerJson");
                                category.assets.push_back(std::move(entry));
                            }
                        version.buildMapCategory.push_back(std::move(category));
                    }
                map->buildMap.push_back(std::move(version));
            }
        return map;
    } catch (const JsonError& e) {
        return Error{origin, "", std::string("not an asset build map: ") + e.what()};
    }
}

}  // namespace prelude
