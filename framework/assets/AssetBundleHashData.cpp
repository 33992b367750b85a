/*
 * Converts the hash snapshots and the download record between JSON and structs, and works out
 * which server bundles differ from the local ones. Both Parse functions go through the same
 * helpers, so their entries pass the same name and size checks; the snapshot is also searched for
 * names that would share a file. One bad entry fails the whole parse with an exception, and no
 * partial result is returned.
 */
#include "framework/assets/AssetBundleHashData.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/bundles/BundleNames.h"
#include "engine/core/Log.h"
#include "engine/json/JsonWriter.h"

namespace prelude {

namespace {

// The result refers into `object`, so the parsed root has to stay alive while it is used. `where`
// serves only the error message.
const JsonValue& Member(const JsonValue& object, std::string_view name, std::string_view where) {
    const JsonValue* value = object.Find(name);
    if (!value) throw JsonTypeError(fmt::format("{} has no \"{}\"", where, name));
    return *value;
}

[[noreturn]] void Refuse(const std::string& message) {
    // Logged before the throw, so the reason is on record even if a caller swallows the exception.
    Log::Error("Asset hash snapshot refused: " + message);
    throw SnapshotError(message);
}

// A size the entry's file could have: a finite number of megabytes from 0 to the cap.
float FileSize(const JsonValue& value, const std::string& place) {
    const double megabytes = value.AsDouble();
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too. The check runs on the double, before narrowing to float.
    if (!(megabytes >= 0 && megabytes <= AssetBundleHashData::kMaxFileSizeMegabytes))
        Refuse(fmt::format("{}: fileSize {} is not a size from 0 to {} MB", place, megabytes, AssetBundleHashData::kMaxFileSizeMegabytes));
    return static_cast<float>(megabytes);
}

// An absent hash or fileSize keeps the struct's default, while the name is checked whether it was
// given or not. Error messages name the entry by position, as in "datas[3]".
std::vector<AssetBundleHashData> Entries(const JsonValue& array, std::string_view where) {
    if (!array.IsArray()) throw JsonTypeError(fmt::format("{} is not an array", where));
    std::vector<AssetBundleHashData> out;
    out.reserve(array.Size());
    for (std::size_t i = 0; i < array.Size(); ++i) {
        const JsonValue& e = array.At(i);
        auto place = fmt::format("{}[{}]", where, i);
        if (!e.IsObject()) throw JsonTypeError(place + " is not an object");
        AssetBundleHashData data;
        if (auto* name = e.Find("name")) data.name = name->AsString();
        if (auto* hash = e.Find("hash")) data.hash = hash->AsString();
        if (auto* size = e.Find("fileSize")) data.fileSize = FileSize(*size, place);
        // The name later becomes part of a local path, so it is checked here, before any caller
        // gets the entry.
        if (!IsSafeBundleName(data.name)) Refuse(fmt::format("{}: bundle name '{}' is not a safe file name", place, data.name));
        // The snapshot itself lives in the bundle folder under this name.
        if (ToLowerAscii(data.name) == ToLowerAscii(kSnapshotFileName))
            Refuse(fmt::format("{}: bundle name '{}' is the snapshot's own file name", place, data.name));
        out.push_back(std::move(data));
    }
    return out;
}

// Installed files are named in lower case, so two names that differ only in case are one file.
void RefuseTwins(const std::vector<AssetBundleHashData>& datas) {
    std::unordered_map<std::string, std::size_t> seen;
    seen.reserve(datas.size());
    for (std::size_t i = 0; i < datas.size(); ++i) {
        // emplace keeps the earlier entry, so the message can name both: "UI.Common" at 0 and
        // "ui.common" at 4 refuse datas[4] and point to datas[0].
        auto [it, fresh] = seen.emplace(ToLowerAscii(datas[i].name), i);
        if (!fresh)
            Refuse(fmt::format("datas[{}]: bundle '{}' is the same file as datas[{}] '{}'", i, datas[i].name, it->second, datas[it->second].name));
    }
}

// Used for snapshots and the record alike, and writes the same three members that Entries reads
// back.
Json EntryObject(const AssetBundleHashData& e) {
    Json o = NewJsonObject();
    AppendMember(o, "name", e.name);
    AppendMember(o, "hash", e.hash);
    AppendMember(o, "fileSize", JsonFloat(e.fileSize));
    return o;
}

Json EntriesJson(const std::vector<AssetBundleHashData>& entries) {
    Json array = NewJsonArray();
    for (auto& e : entries) AppendElement(array, EntryObject(e));
    return array;
}

JsonValue Object(std::string_view json, std::string_view what) {
    JsonValue root = JsonValue::Parse(json);
    if (!root.IsObject()) throw JsonTypeError(fmt::format("{} is not a JSON object", what));
    return root;
}

}  // namespace

bool AssetBundleHashData::IsListedSize(std::uintmax_t bytes) const {
    // Sizes are listed in units of 1048576 bytes and stored as float, so an exact match cannot be
    // expected. The tolerance is one part in 100000: a listed size of 2 is 2097152 bytes and
    // allows about 21 bytes either way. Below 50000 bytes the fixed half byte applies, so a listed
    // size of 0 matches only an empty file.
    const double listed = double(fileSize) * 1048576.0;
    return std::fabs(double(bytes) - listed) <= std::max(0.5, listed * 1e-5);
}

AssetBundleHashDataWrapper AssetBundleHashDataWrapper::Parse(std::string_view json) {
    JsonValue root = Object(json, "the snapshot");
    AssetBundleHashDataWrapper w;
    w.version = Member(root, "version", "the snapshot").AsInt64();
    w.datas = Entries(Member(root, "datas", "the snapshot"), "datas");
    RefuseTwins(w.datas);
    return w;
}

std::string AssetBundleHashDataWrapper::ToJson() const {
    Json o = NewJsonObject();
    AppendMember(o, "version", version);
    AppendMember(o, "datas", EntriesJson(datas));
    return WriteJson(o);
}

LoadedBundleData LoadedBundleData::Parse(std::string_view json) {
    JsonValue root = Object(json, "the download record");
    LoadedBundleData record;
    // Twins are not refused here, since a record may hold one bundle several times with different
    // hashes.
    record.list = Entries(Member(root, "list", "the download record"), "list");
    return record;
}

std::string LoadedBundleData::ToJson() const {
    std::string entries;
    for (auto& e : list) {
        // An entry's text is never empty, so empty `entries` marks the first one, which takes no
        // comma. An empty list gives {"list":[]}.
        if (!entries.empty()) entries += ',';
        entries += EntryJson(e);
    }
    return ListJson(entries);
}

std::string LoadedBundleData::EntryJson(const AssetBundleHashData& entry) { return WriteJson(EntryObject(entry)); }

// The entries are inserted as they are, so they must already be valid JSON separated by commas.
// The doubled braces are how fmt writes a single one.
std::string LoadedBundleData::ListJson(std::string_view joinedEntries) { return fmt::format("{{\"list\":[{}]}}", joinedEntries); }

std::vector<AssetBundleHashData> ChangedBundles(const AssetBundleHashDataWrapper& local, const AssetBundleHashDataWrapper& cdn,
                                                const std::function<const AssetBundleHashData*(const std::string& name)>& downloaded) {
    std::vector<AssetBundleHashData> result;
    // Hashes count only when the server's version is higher; with an equal or newer local version
    // nothing is reported, whatever the hashes.
    if (local.version >= cdn.version) return result;
    // Views into `local`, which outlives the call: no copies of names or hashes.
    std::unordered_multimap<std::string_view, std::string_view> unchanged;
    unchanged.reserve(local.datas.size());
    for (auto& e : local.datas) unchanged.emplace(e.name, e.hash);
    auto isUnchanged = [&](const AssetBundleHashData& e) {
        auto [from, to] = unchanged.equal_range(e.name);
        for (auto it = from; it != to; ++it)
            if (it->second == e.hash) return true;
        return false;
    };
    for (auto& e : cdn.datas) {
        if (isUnchanged(e)) continue;
        // Asked only for bundles that differ, as the callback may look at the disk. With A:h1 and
        // B:h2 local, A:h1, B:h3 and C:h4 on the server, and C:h4 already downloaded, only B is
        // returned. A download with another hash does not count, and bundles the server no longer
        // lists are not reported.
        const AssetBundleHashData* done = downloaded(e.name);
        if (done && done->hash == e.hash) continue;
        result.push_back(e);
    }
    return result;
}

float TotalFileSize(const std::vector<AssetBundleHashData>& entries) {
    float total = 0;
    for (auto& e : entries) total += e.fileSize;
    return total;
}

}  // namespace prelude
