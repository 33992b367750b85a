#include "engine/bundles/AssetBundleWriter.h"

#include <algorithm>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleNames.h"
#include "engine/bundles/ZipWriter.h"
#include "engine/json/Json.h"

namespace prelude {

bool AssetBundleWriter::Add(const std::string& assetName, AssetType type, std::vector<std::uint8_t> bytes, std::string& error) {
    // A name the reader would refuse is refused here, where the content's author sees it.
    if (!IsSafeBundleName(assetName)) {
        error = "asset name '" + assetName + "' is not a safe file name";
        return false;
    }
    if (!lowerNames_.insert(ToLowerAscii(assetName)).second) {
        error = "asset '" + assetName + "' is already in bundle '" + name_ + "'";
        return false;
    }
    assets_.push_back({assetName, type, std::move(bytes)});
    return true;
}

bool AssetBundleWriter::Write(const std::filesystem::path& file, std::string& error) const {
    ZipWriter zip;
    Json list = NewJsonArray();
    for (std::size_t i = 0; i < assets_.size(); ++i) {
        // Entries are numbered, so any asset name is safe inside the archive.
        std::string entry = "assets/" + std::to_string(i);
        Json a = NewJsonObject();
        AppendMember(a, "name", assets_[i].name);
        AppendMember(a, "type", AssetTypeName(assets_[i].type));
        AppendMember(a, "entry", entry);
        AppendElement(list, std::move(a));
        zip.Add(entry, assets_[i].bytes);
    }
    Json header = NewJsonObject();
    AppendMember(header, "format", AssetBundle::kFormat);
    AppendMember(header, "name", name_);
    AppendMember(header, "assets", std::move(list));
    zip.Add(AssetBundle::kHeaderEntry, WriteJson(header, 1));
    return zip.Write(file, error);
}

}  // namespace prelude
