/*
 * Holds the state of a patch in static members and answers which bundles must be fetched and which
 * are already on disk. Both snapshots are parsed from JSON, GetChangeBundleList compares them with
 * the record and the disk, and PrepareDownload adds up the sizes for the workers. Record and Find
 * work on the record through an index by name, while Save passes it to a writer that stores it
 * later. GetChangeBundleList reads both snapshots and the record without a null check, so Load and
 * both snapshot updates have to succeed first.
 */
#include "framework/assets/AssetBundleDownload.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/bundles/BundleNames.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/assets/BundleDownloadWorker.h"
#include "framework/assets/DownloadRecordWriter.h"
#include "framework/services/ClipboardHelper.h"
#include "framework/ui/CommonDialog.h"

namespace prelude {

std::string AssetBundleDownload::_downloadURL;
std::string AssetBundleDownload::_downloadFolderRootName = "bundle_1";
std::string AssetBundleDownload::_downloadVersion;
std::shared_ptr<LoadedBundleData> AssetBundleDownload::loadedBundleData;
std::deque<AssetBundleHashData> AssetBundleDownload::downloadQueue;
int AssetBundleDownload::downloadIdx = 0;
int AssetBundleDownload::downloadedCount = 0;
float AssetBundleDownload::totalFileSize = 0;
float AssetBundleDownload::downloadedFileSize = 0;
std::map<std::string, float> AssetBundleDownload::cdnAssetBundleFileSize;
std::shared_ptr<AssetBundleHashDataWrapper> AssetBundleDownload::cdnAssetBundleData;
std::shared_ptr<AssetBundleHashDataWrapper> AssetBundleDownload::localAssetBundleData;
Ref<CommonDialog> AssetBundleDownload::messageDialog;

namespace {

// The record's entries by name, kept up with its appends, so that looking a bundle up costs the
// same for the first bundle of a patch and the ten-thousandth.
struct RecordIndex {
    AppendedEntries seen;
    std::unordered_multimap<std::string, std::size_t> byName;

    // Indexes just the entries from the position that `seen` reports: if that is 3 in a list of 5,
    // entries 3 and 4 are added. Position 0 means indexing from the start, so the old positions
    // are dropped first, or they would stay beside the new ones.
    void Sync(const LoadedBundleData& record) {
        std::size_t from = seen.From(&record, record.list);
        if (from == 0) byName.clear();
        for (std::size_t i = from; i < record.list.size(); ++i) byName.emplace(record.list[i].name, i);
        seen.Seen(&record, record.list);
    }
    // Positions of the entries named so.
    auto Named(const LoadedBundleData& record, const std::string& name) {
        // Syncing first brings in entries appended since the last lookup. The returned iterators
        // hold until the next sync, which may rehash the map.
        Sync(record);
        return byName.equal_range(name);
    }
};

RecordIndex recordIndex;

// Built on first use, so it does not depend on the order in which static objects of different
// source files are initialised.
DownloadRecordWriter& Writer() {
    static DownloadRecordWriter writer;
    return writer;
}

// The record written last must reach the preferences before the world that holds them goes: a
// token in one of its frame hooks, released with them, flushes the writer.
void FlushBeforeTheWorldEnds(World& world) {
    static World* guarded = nullptr;
    static std::weak_ptr<void> token;
    // The address alone is not enough, since a later world may be allocated where an earlier one
    // was. The expired token tells that the earlier world's hook is gone and a new one is needed.
    if (guarded == &world && !token.expired()) return;
    // A shared_ptr made from null with a deleter still runs that deleter when its last copy goes,
    // so no object is needed to carry the flush.
    std::shared_ptr<void> flush(nullptr, [](void*) {
        Writer().Flush();
        Writer().Discard();
    });
    // Held weakly, because a strong copy here would keep the flush from running when the world
    // releases its hook.
    token = flush;
    guarded = &world;
    // The hook does nothing per frame; its capture is the copy that ties the flush to the world's
    // lifetime.
    world.AddFrameHook(FramePhase::EndOfFrame, [flush] {});
}

StaticReset reset([] {
    Writer().Discard();
    // The index recognises a record by its address, which a later record may get again, so it is
    // emptied along with the record.
    recordIndex = {};
    AssetBundleDownload::_downloadURL.clear();
    AssetBundleDownload::_downloadFolderRootName = "bundle_1";
    AssetBundleDownload::_downloadVersion.clear();
    AssetBundleDownload::loadedBundleData.reset();
    AssetBundleDownload::downloadQueue.clear();
    AssetBundleDownload::downloadIdx = 0;
    AssetBundleDownload::downloadedCount = 0;
    AssetBundleDownload::totalFileSize = 0;
    AssetBundleDownload::downloadedFileSize = 0;
    AssetBundleDownload::cdnAssetBundleFileSize.clear();
    AssetBundleDownload::cdnAssetBundleData.reset();
    AssetBundleDownload::localAssetBundleData.reset();
    AssetBundleDownload::messageDialog = nullptr;
});

Preferences& Prefs() { return World::Current().preferences(); }

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: an empty string is found at every position and the
    // loop would not end.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
}

}  // namespace

std::string AssetBundleDownload::downloadURL() { return fmt::format("{}/{}/{}/", _downloadURL, _downloadVersion, _downloadFolderRootName); }

void AssetBundleDownload::Load() {
    // A record still waiting in the writer is newer than the preference, so it is stored before
    // the preference is read.
    Writer().Flush();
    std::string text = Prefs().GetString(kPreferenceKey, "");
    try {
        // A preference that is not set reads as empty text and gives an empty record, without
        // going through Parse, which would reject it.
        loadedBundleData = std::make_shared<LoadedBundleData>(text.empty() ? LoadedBundleData{} : LoadedBundleData::Parse(text));
    } catch (const JsonError& e) {
        Log::Error(fmt::format("{}: the download record \"{}\" cannot be used and is dropped: {}", Prefs().file().string(), kPreferenceKey,
                               e.what()));
        // With the key gone, the next Load starts from an empty record instead of failing on the
        // same text again.
        Prefs().DeleteKey(kPreferenceKey);
        loadedBundleData = std::make_shared<LoadedBundleData>();
    }
}

void AssetBundleDownload::Save() {
    if (!loadedBundleData) return;
    // Set up before the record is posted, so a posted record already has its flush at the world's
    // end.
    FlushBeforeTheWorldEnds(World::Current());
    Writer().Post(Prefs(), kPreferenceKey, loadedBundleData.get(), loadedBundleData->list);
}

void AssetBundleDownload::FlushRecord() { Writer().Flush(); }

int AssetBundleDownload::RecordWrites() { return Writer().writes(); }

void AssetBundleDownload::Clean() {
    // Discarded before the key is deleted, otherwise a pending write could bring the key back.
    // Pointers that Find returned are invalid once the list is cleared.
    Writer().Discard();
    Prefs().DeleteKey(kPreferenceKey);
    if (loadedBundleData) loadedBundleData->list.clear();
}

void AssetBundleDownload::UpdateLocalAssetBundleData(const std::string& assetBundleDataJson) {
    localAssetBundleData = std::make_shared<AssetBundleHashDataWrapper>(AssetBundleHashDataWrapper::Parse(assetBundleDataJson));
}

void AssetBundleDownload::UpdateCdnAssetBundleData(const std::string& assetBundleDataJson) {
    // Everything that can throw happens on local values. The snapshot and its size map are then
    // replaced together, so they describe the same server version even after a failed update.
    auto parsed = std::make_shared<AssetBundleHashDataWrapper>(AssetBundleHashDataWrapper::Parse(assetBundleDataJson));
    std::map<std::string, float> sizes;
    for (auto& e : parsed->datas) sizes.emplace(e.name, e.fileSize);
    cdnAssetBundleData = std::move(parsed);
    cdnAssetBundleFileSize = std::move(sizes);
}

// Gives the caller no result: after a failure the log has the reason and cdnAssetBundleData is
// what it was before, possibly null. When there is an error, the text is not looked at.
void AssetBundleDownload::TakeCdnSnapshot(const std::string& address, const std::optional<std::string>& error, const std::string& text) {
    if (error) {
        Log::Error(*error + "_____" + address);
        return;
    }
    try {
        UpdateCdnAssetBundleData(text);
    } catch (const JsonError& e) {
        Log::Error(fmt::format("{}: {}", address, e.what()));
    }
}

std::vector<AssetBundleHashData> AssetBundleDownload::GetChangeBundleList() {
    Log::Error(fmt::format("cdnAssetBundleData={0},localAssetBundleData={1}", cdnAssetBundleData->version, localAssetBundleData->version));
    // The record's first entry per name, looked up once per bundle instead of scanning the list.
    std::unordered_map<std::string, const AssetBundleHashData*> firstInRecord;
    for (auto& e : loadedBundleData->list) firstInRecord.emplace(e.name, &e);
    // A recorded bundle counts as downloaded only while its file is still there with the listed
    // size, so a file deleted since then is fetched again.
    auto downloaded = [&](const std::string& name) -> const AssetBundleHashData* {
        auto it = firstInRecord.find(name);
        return it != firstInRecord.end() && IsInstalled(*it->second) ? it->second : nullptr;
    };
    std::vector<AssetBundleHashData> changed = ChangedBundles(*localAssetBundleData, *cdnAssetBundleData, downloaded);

    std::unordered_map<std::string_view, const AssetBundleHashData*> local;
    for (auto& e : localAssetBundleData->datas) local.emplace(e.name, &e);
    // Catches bundles that both snapshots list with the same hash but whose file is absent or of
    // another size. A differing hash is left to ChangedBundles, which decides by version. The disk
    // is looked at last, after the cheap map and hash tests.
    auto damaged = [&](const AssetBundleHashData& e) {
        auto it = local.find(e.name);
        if (it == local.end() || it->second->hash != e.hash || IsInstalled(*it->second) || downloaded(e.name)) return false;
        Log::Warning(fmt::format("{}: missing or not the size the local snapshot lists; it is fetched again", GetLocalath(e.name)));
        return true;
    };
    // `changed` follows the server's order, so one pass merges the repairs in.
    std::vector<AssetBundleHashData> result;
    result.reserve(changed.size());
    std::size_t next = 0;
    for (auto& e : cdnAssetBundleData->datas) {
        // With A, B, C, D on the server, B and D changed and A damaged, the result is A, B, D. A
        // changed bundle is not tested for damage, so it cannot be listed twice.
        if (next < changed.size() && changed[next].name == e.name) result.push_back(changed[next++]);
        else if (damaged(e)) result.push_back(e);
    }
    return result;
}

// Counts an entry only if the server's size map has its name, but adds the size the entry itself
// carries. The queue, downloadIdx and downloadedCount are not touched here.
void AssetBundleDownload::PrepareDownload(const std::vector<AssetBundleHashData>& changedBundleList) {
    totalFileSize = 0;
    downloadedFileSize = 0;
    for (auto& e : changedBundleList)
        if (auto it = cdnAssetBundleFileSize.find(e.name); it != cdnAssetBundleFileSize.end()) totalFileSize += e.fileSize;
}

FrameTask AssetBundleDownload::DownloadBundle(int index) {
    auto worker = std::make_shared<BundleDownloadWorker>(index);
    // The local pointer ends when this function returns, so the worker is handed to its own Run.
    return worker->Run(worker);
}

const AssetBundleHashData* AssetBundleDownload::Find(const std::string& bundle) {
    if (!loadedBundleData) return nullptr;
    auto [from, to] = recordIndex.Named(*loadedBundleData, bundle);
    const AssetBundleHashData* first = nullptr;
    // Entries with equal names come out of the map in no set order, so the lowest address in the
    // list picks the earliest one. The returned pointer is valid only until the list grows or is
    // cleared.
    for (auto it = from; it != to; ++it)
        if (const auto* e = &loadedBundleData->list[it->second]; !first || e < first) first = e;
    return first && IsInstalled(*first) ? first : nullptr;
}

// Needs a loaded record. A bundle recorded with another hash is appended beside the old entry, not
// put in its place, so one name can have several entries and positions already indexed stay right.
void AssetBundleDownload::Record(const AssetBundleHashData& bundle) {
    auto& list = loadedBundleData->list;
    auto [from, to] = recordIndex.Named(*loadedBundleData, bundle.name);
    for (auto it = from; it != to; ++it)
        if (list[it->second] == bundle) return;
    list.push_back(bundle);
}

bool AssetBundleDownload::IsInstalled(const AssetBundleHashData& entry) { return IsInstalledIn(GetLocalath(""), entry); }

bool AssetBundleDownload::IsInstalledIn(const std::string& bundleFolder, const AssetBundleHashData& entry) {
    // One look at the disk: anything but a regular file has no size to give.
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(LocalPathIn(bundleFolder, entry.name), ec);
    // The error is tested first, because a failed call returns the largest integer as the size.
    // Only the size is compared here, not the hash.
    return !ec && entry.IsListedSize(bytes);
}

// Appends the name directly, so the folder must end in a separator. It has to follow the same
// letter case rule as GetLocalath, or both would point to different files.
std::string AssetBundleDownload::LocalPathIn(const std::string& bundleFolder, const std::string& bundle) {
    return bundleFolder + (bundle == kSnapshotName ? bundle : ToLowerAscii(bundle));
}

std::string AssetBundleDownload::GetLocalath(const std::string& bundle) {
    // Lower-cases folder and name together, so "UI.Common" becomes "bundle_1/ui.common"; the
    // snapshot's own name then gets its original case back.
    std::string relative = ToLowerAscii(fmt::format("{0}/{1}", _downloadFolderRootName, bundle));
    if (bundle == kSnapshotName) ReplaceAll(relative, ToLowerAscii(kSnapshotName), kSnapshotName);
    return ClipboardHelper::pathForDocumentsFile(relative);
}

std::string AssetBundleDownload::GetDownloadedPath(const std::string& bundleVersion, const std::string& bundle) {
    // Puts the version in front, as in "12/bundle_1/ui.common", and makes no exception for the
    // snapshot's name.
    return ClipboardHelper::pathForDocumentsFile(ToLowerAscii(fmt::format("{0}/{1}/{2}", bundleVersion, _downloadFolderRootName, bundle)));
}

std::string AssetBundleDownload::GetStringTablePath(const std::string& sheetName) {
    return ClipboardHelper::pathForDocumentsFile(fmt::format("StringTable/StringTable_{0}", sheetName));
}

}  // namespace prelude
