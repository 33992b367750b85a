#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/JsonReader.h"

namespace prelude {

// One bundle of an asset hash snapshot. `fileSize` is in megabytes.
struct AssetBundleHashData {
    // No bundle is larger; a snapshot or record listing a larger, negative or non-finite size is
    // refused.
    static constexpr double kMaxFileSizeMegabytes = 2048;

    std::string name;
    std::string hash;
    float fileSize = 0;

    // Whether a file of this many bytes is the size `fileSize` lists, within what writing it as a
    // float of megabytes (to six significant digits or more) rounds away.
    bool IsListedSize(std::uintmax_t bytes) const;

    friend bool operator==(const AssetBundleHashData&, const AssetBundleHashData&) = default;
};

// The snapshot's file name, in the bundle folder beside the bundles; no bundle may be named so.
inline constexpr const char* kSnapshotFileName = "assetHashSnapshot";

// A snapshot that reads as JSON but cannot be used (logged): an entry whose name could not safely
// be a file name of the bundle folder, is the snapshot's own, or names the same file as another
// entry (names differing only in case), or whose size is not one a bundle can have.
class SnapshotError : public JsonError {
public:
    using JsonError::JsonError;
};

// A whole snapshot: {"version": 12, "datas": [{"name": ..., "hash": ..., "fileSize": ...}, ...]}.
struct AssetBundleHashDataWrapper {
    std::int64_t version = 0;
    std::vector<AssetBundleHashData> datas;

    // JsonError (SnapshotError for an entry that cannot be used, logged) when the text is not a snapshot.
    static AssetBundleHashDataWrapper Parse(std::string_view json);
    std::string ToJson() const;
};

// The bundles an unfinished patch has already written: {"list": [<entry>, ...]}.
struct LoadedBundleData {
    std::vector<AssetBundleHashData> list;

    static LoadedBundleData Parse(std::string_view json);
    std::string ToJson() const;
    // The two halves of ToJson, for a writer that keeps the entries' text and only adds to it:
    // one entry's object, and the record around entries already joined by commas.
    static std::string EntryJson(const AssetBundleHashData& entry);
    static std::string ListJson(std::string_view joinedEntries);
};

// The entries of `cdn` that must be downloaded: none when the local version is not older;
// otherwise every entry that the local snapshot lacks with that exact name and hash, unless
// `downloaded(name)` answers an entry with the same hash (a bundle an earlier patch already
// wrote). In `cdn` order, in time linear in the sizes of the two snapshots.
std::vector<AssetBundleHashData> ChangedBundles(const AssetBundleHashDataWrapper& local, const AssetBundleHashDataWrapper& cdn,
                                                const std::function<const AssetBundleHashData*(const std::string& name)>& downloaded);

// The sum of the entries' sizes in megabytes, in list order.
float TotalFileSize(const std::vector<AssetBundleHashData>& entries);

}  // namespace prelude
