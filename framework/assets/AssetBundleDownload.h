#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/FrameTask.h"
#include "engine/core/Object.h"
#include "framework/assets/AssetBundleHashData.h"

namespace prelude {

class CommonDialog;

// The bookkeeping of patching: the local and content-server snapshots, the bundles to download,
// the record of bundles an unfinished patch has already written, sizes, and where bundles live
// locally and on the content server.
class AssetBundleDownload {
public:
    using AssetBundleHashDataWrapper = prelude::AssetBundleHashDataWrapper;
    using LoadedBundleData = prelude::LoadedBundleData;

    static std::string _downloadURL;
    static std::string _downloadFolderRootName;
    static std::string _downloadVersion;
    static std::shared_ptr<LoadedBundleData> loadedBundleData;
    static std::deque<AssetBundleHashData> downloadQueue;
    static int downloadIdx;
    static int downloadedCount;
    static float totalFileSize;
    static float downloadedFileSize;
    static std::map<std::string, float> cdnAssetBundleFileSize;
    static std::shared_ptr<AssetBundleHashDataWrapper> cdnAssetBundleData;
    static std::shared_ptr<AssetBundleHashDataWrapper> localAssetBundleData;
    // The network dialog the download workers share; none while none shows.
    static Ref<CommonDialog> messageDialog;

    // "<content server>/<resource version>/bundle_1/"
    static std::string downloadURL();

    // An unreadable record (not JSON, an unsafe name, a nonsense size) is logged and dropped: the
    // patch goes on as if there were none.
    // The record as the preferences hold it; the record Save handed over last is written first.
    static void Load();
    // Hands the record to a writer thread, which stores it under the preference
    // "AssetBundleDownload" (at most one write every two seconds, spaced further as the record
    // grows: DownloadRecordWriter); costs the entries added since the last Save.
    static void Save();
    // Waits until the record handed over last is stored (the end of a run, tests).
    static void FlushRecord();
    // How many times the record was stored (benchmarks).
    static int RecordWrites();
    // Deletes the preference; a record not yet stored never reaches it.
    static void Clean();
    // JsonError when the text is not a snapshot (the previous one stays); a name listed twice (in
    // any letter case) is such an error too.
    static void UpdateLocalAssetBundleData(const std::string& assetBundleDataJson);
    static void UpdateCdnAssetBundleData(const std::string& assetBundleDataJson);
    // What a fetch of the content server's snapshot at `address` answered: its error, or the text
    // for UpdateCdnAssetBundleData. A failed fetch or a text that is not a snapshot is logged with
    // the address, and the previous snapshot stays.
    static void TakeCdnSnapshot(const std::string& address, const std::optional<std::string>& error, const std::string& text);
    // The snapshots' change list, and in the content server's order with it every bundle whose
    // local file is damaged and that the server lists with the local hash, whatever the versions.
    static std::vector<AssetBundleHashData> GetChangeBundleList();
    static void PrepareDownload(const std::vector<AssetBundleHashData>& changedBundleList);
    // One of the four download workers of a patch; it ends when it finds the queue empty.
    static FrameTask DownloadBundle(int index);
    // The record's first entry for the bundle, while its file is installed; none otherwise.
    static const AssetBundleHashData* Find(const std::string& bundle);
    // Appends the entry to the record unless the record holds that very entry already.
    static void Record(const AssetBundleHashData& bundle);
    // Whether the entry's file is in the bundle folder with the size the entry lists.
    static bool IsInstalled(const AssetBundleHashData& entry);
    // The same, and GetLocalath, given the bundle folder's path (GetLocalath("")): they touch no
    // shared state, for work on other threads.
    static bool IsInstalledIn(const std::string& bundleFolder, const AssetBundleHashData& entry);
    static std::string LocalPathIn(const std::string& bundleFolder, const std::string& bundle);

    static std::string GetLocalath(const std::string& bundle);
    static std::string GetDownloadedPath(const std::string& bundleVersion, const std::string& bundle);
    static std::string GetStringTablePath(const std::string& sheetName);

    static constexpr const char* kPreferenceKey = "AssetBundleDownload";
    static constexpr const char* kSnapshotName = kSnapshotFileName;
};

}  // namespace prelude
