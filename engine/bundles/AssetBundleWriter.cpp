#include "engine/bundles/AssetBundleWriter.h"

#include <algorithm>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleNames.h"
#include "engine/bundles/ZipWriter.h"
#include "engine/json/Json.h"

namespace prelude {

Result<void> AssetBundleWriter::Add(const std::string& assetName, AssetType type, std::vector<std::uint8_t> bytes) {
    // A name the reader would refuse is refused here, where the content's author sees it.
    // The bundle is not a file yet: the error names the asset, and the caller where it came from.
    if (!IsSafeBundleName(assetName)) return Error{"", "asset '" + assetName + "'", "not a safe file name"};
    if (!lowerNames_.insert(ToLowerAscii(assetName)).second) return Error{"", "asset '" + assetName + "'", "already in bundle '" + name_ + "'"};
    assets_.push_back({assetName, type, std::move(bytes)});
    return {};
}

Result<void> AssetBundleWriter::Write(const std::filesystem::path& file) const {
    ZipWriter zip;
    OrderedJson list = NewJsonArray();
    for (std::size_t i = 0; i < assets_.size(); ++i) {
        // Entries are numbered, so any asset name is safe inside the archive.
        std::string entry = "assets/" + std::to_string(i);
        OrderedJson a = NewJsonObject();
        AppendMember(a, "name", assets_[i].name);
        AppendMember(a, "type", AssetTypeName(assets_[i].type));
        AppendMember(a, "entry", entry);
        AppendElement(list, std::move(a));
        zip.Add(entry, assets_[i].bytes);
    }
    OrderedJson header = NewJsonObject();
    AppendMember(header, "format", AssetBundle::kFormat);
    AppendMember(header, "name", name_);
    AppendMember(header, "assets", std::move(list));
    zip.Add(AssetBundle::kHeaderEntry, WriteJson(header, 1));
    return zip.Write(file);
}

}  // namespace prelude
