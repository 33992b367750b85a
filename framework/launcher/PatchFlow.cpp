// The patch: the content server's snapshot, the change list, the player's confirmation of the
// size, four download workers, the new local snapshot, the manifest and the movies.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "engine/net/HttpRequest.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/BundleHub.h"
#include "framework/assets/FileWriter.h"
#include "framework/assets/MovieAssetBundleManager.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/net/CommonCode.h"
#include "framework/services/GamePlayLog.h"
#include "framework/ui/TUILoading.h"

namespace prelude {

namespace {

constexpr int kDownloadWorkers = 4;
// The content server's snapshot may be this large; a real one is some 120 bytes a bundle.
constexpr std::size_t kMaxSnapshotBytes = std::size_t(16) << 20;

// While CommonCode::IosCheck() is true, one fixed text id replaces whichever stage id the caller
// passed. With no loading screen the call does nothing, so the patch can run without one.
void SetStatus(const char* id) {
    if (TUILoading* loading = TUILoading::current()) loading->UpdateDownloadStatus(CommonCode::IosCheck() ? "UI_UPDATE_CHCEK_FILE" : id);
}

void ShowDownloadProgress() {
    if (TUILoading* loading = TUILoading::current())
        loading->UpdateDownloadProgress(AssetBundleDownload::downloadedFileSize, AssetBundleDownload::totalFileSize);
}

// The installed snapshot; with none (a package that shipped no bundles), nothing is installed.
void LoadLocalSnapshot() {
    // Ends in one of two states: the file's snapshot is handed to UpdateLocalAssetBundleData, or
    // an empty one is installed on the last line. A missing file and text that does not parse are
    // both logged and take the second way, so the comparison that follows has a snapshot to work
    // with.
    std::string path = AssetBundleDownload::GetLocalath(AssetBundleDownload::kSnapshotName);
    try {
        if (auto text = ReadTextFile(path)) {
            AssetBundleDownload::UpdateLocalAssetBundleData(*text);
            return;
        }
        Log::Error(path + ": there is no installed snapshot; every bundle is downloaded");
    } catch (const JsonError& e) {
        Log::Error(fmt::format("{}: not an asset hash snapshot, every bundle is downloaded: {}", path, e.what()));
    }
    AssetBundleDownload::localAssetBundleData = std::make_shared<AssetBundleHashDataWrapper>();
}

// Saves the content server's snapshot as the installed one, so it may run only once the files it
// lists are in place. A false return from the writer and an exception both come back as false,
// which leaves the caller a single failure path.
bool WriteLocalSnapshot() {
    std::string path = AssetBundleDownload::GetLocalath(AssetBundleDownload::kSnapshotName);
    try {
        if (FileWriter().WriteAllText(path, AssetBundleDownload::cdnAssetBundleData->ToJson())) return true;
        Log::Error(path + ": not enough free space to write the snapshot");
    } catch (const std::exception& e) {
        Log::Error(fmt::format("{}: {}", path, e.what()));
    }
    return false;
}

// The copy list followed by the changed bundles it does not name yet.
std::vector<std::string> MovieCandidates(std::vector<AssetBundleHashData>& copyFile, const std::vector<AssetBundleHashData>& changed) {
    // The caller's list itself grows here, not a copy. With nothing copied, the changed list is
    // taken over whole.
    if (copyFile.empty()) copyFile = changed;
    else {
        std::unordered_set<std::string> named;
        for (auto& e : copyFile) named.insert(e.name);
        // The insert succeeds only for a name not met before, which also drops repeats within the
        // changed list. Copied a, b and changed b, c give a, b, c.
        for (auto& e : changed)
            if (named.insert(e.name).second) copyFile.push_back(e);
    }
    std::vector<std::string> names;
    for (auto& e : copyFile) names.push_back(e.name);
    return names;
}

}  // namespace

FrameTask ScenePreLoading::PatchFlow(std::string downloadURL, std::string resourcesVersion, std::vector<AssetBundleHashData>& copyFile,
                                     bool& ended) {
    ended = true;
    SetStatus("UI_UPDATE_CHECK_RESOURCES");
    AssetBundleDownload::Load();
    LoadLocalSnapshot();
    AssetBundleDownload::_downloadURL = downloadURL;
    AssetBundleDownload::_downloadVersion = resourcesVersion;
    BundleHub::baseDownloadingURL = AssetBundleDownload::downloadURL();

    std::string address = BundleHub::baseDownloadingURL + AssetBundleDownload::kSnapshotName;
    HttpRequest request = HttpRequest::Send({.url = address, .maxBytes = kMaxSnapshotBytes});
    while (!request.isDone()) co_await WaitForEndOfFrame{};
    // A snapshot that cannot be read counts as a failed fetch: the player can retry once the
    // server answers one.
    AssetBundleDownload::TakeCdnSnapshot(address, request.error(), request.text());
    request.Dispose();
    if (!AssetBundleDownload::cdnAssetBundleData) {
        CreateRetryPopup("UI_UPDATE_CHECKFAILED");
        co_return;
    }

    // A newer server snapshot becomes the local one even when no bundle changed: a road whose
    // snapshot write failed after every bundle was in place ends here next time.
    const bool newerOnServer = AssetBundleDownload::cdnAssetBundleData->version > AssetBundleDownload::localAssetBundleData->version;
    std::vector<AssetBundleHashData> changed = AssetBundleDownload::GetChangeBundleList();
    AssetBundleDownload::downloadQueue.assign(changed.begin(), changed.end());
    AssetBundleDownload::downloadedFileSize = 0;
    AssetBundleDownload::PrepareDownload(changed);

    if (!changed.empty()) {
        // The buttons may outlive this road (a launcher destroyed under its dialog).
        auto confirmed = std::make_shared<bool>(false);
        Ref<ScenePreLoading> self(this);
        CreatePopup(
            "UI_UPDATE_FILE", CommonDialogType::ConfirmCancel, [confirmed] { *confirmed = true; },
            [self] {
                if (self) self->QuitApplication();
            },
            {fmt::format("{:.2f}", AssetBundleDownload::totalFileSize)});
        while (!*confirmed) co_await WaitForFixedUpdate{};
        // From here files are replaced: nothing opens until the manifest is read again.
        CloseBundlesReplacedByPatch();

        const std::size_t recorded = AssetBundleDownload::loadedBundleData->list.size();
        const std::size_t expected = recorded + changed.size();
        // The count goes on from earlier roads of this process.
        const int countedBefore = AssetBundleDownload::downloadedCount;
        world().events().Emit({{"event", "boot"}, {"stage", "download"}, {"bundles", changed.size()}});
        GamePlayLog::DownloadStart();
        Log::Info(fmt::format("processorCount = {0}", kDownloadWorkers));
        for (int i = 0; i < kDownloadWorkers; ++i) StartTask(AssetBundleDownload::DownloadBundle(i), "DownloadBundle");
        auto done = [&] {
            if (recorded > 0) return std::size_t(AssetBundleDownload::downloadedCount - countedBefore) >= changed.size();
            return AssetBundleDownload::loadedBundleData->list.size() >= expected;
        };
        while (!done()) {
            ShowDownloadProgress();
            co_await WaitForEndOfFrame{};
        }
        if (AssetBundleDownload::totalFileSize != 0) {
            ShowDownloadProgress();
            co_await WaitNextFrame{};
        }
    }
    if (newerOnServer && !WriteLocalSnapshot()) {
        // Every bundle is installed and recorded: the retry writes the snapshot again.
        CreateRetryPopup("UI_UPDATE_WRITE_ERROR");
        co_return;
    }
    if (newerOnServer || !changed.empty()) AssetBundleDownload::Clean();
    if (!changed.empty()) {
        if (TUILoading* loading = TUILoading::current()) {
            loading->UpdateProgress(1, 1);
            if (UILabel* label = loading->loadingStatusLabel.Get()) {
                label->set_text("");
                label->sceneObject()->SetActive(false);
            }
        }
        GamePlayLog::DownloadEnd(std::int32_t(changed.size()));
    }

    co_await LoadInstalledManifest();
    if (!BundleHub::manifest && SetAsideUnusableManifest()) {
        CreateRetryPopup("UI_UPDATE_CHECKFAILED");
        co_return;
    }
    std::vector<std::string> movies = MovieCandidates(copyFile, changed);
    if (!movies.empty()) MovieAssetBundleManager::Instance()->CacheToStreamingAssets("bundle_1", movies, true);
    while (MovieAssetBundleManager::Instance()->IsCaching()) co_await WaitNextFrame{};
    GamePlayLog::DownloadEnd(0);
    world().events().Emit({{"event", "boot"}, {"stage", "patched"}, {"downloaded", changed.size()}});
    ended = false;
}

}  // namespace prelude
