// First-run installation: the bundles shipped in the package's streaming folder are copied into
// the bundle folder of persistent storage by ten copy workers, then the snapshots are merged.
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <unordered_set>

#include <fmt/format.h>

#include "engine/bundles/FileReplace.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/PackagePath.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/FileWriter.h"
#include "framework/assets/ShippedBundles.h"
#include "framework/assets/StreamingLoader.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/net/CommonCode.h"
#include "framework/ui/TUILoading.h"

namespace prelude {

// What the copy workers of one installation share.
struct StreamingCopyQueue {
    // Records not yet taken. Workers pop from the front; a record whose copy failed is pushed to
    // the back for another try.
    std::deque<AssetBundleHashData> records;
    // Counts workers that have ended, not files: the installer waits until it equals kCopyWorkers.
    int copyComplete = 0;
    // A copy failed where no dialog could ask for a retry: the merged snapshot must not be written.
    bool failed = false;
};

namespace {

// Both the number of workers started and the number waited for. With three records, the workers
// that find the queue empty end at once and still count.
constexpr int kCopyWorkers = 10;
constexpr const char* kFolder = "bundle_1";

// A JsonError becomes nullopt, and the caller decides what that means: a bad package snapshot ends
// the installation step as done, while a bad local one is treated like having none.
std::optional<AssetBundleHashDataWrapper> ParseSnapshot(const std::string& text, const std::string& file) {
    try {
        return AssetBundleHashDataWrapper::Parse(text);
    } catch (const JsonError& e) {
        Log::Error(fmt::format("{}: not an asset hash snapshot: {}", file, e.what()));
        return std::nullopt;
    }
}

// The local snapshot without the entries whose files are damaged: missing, cut or of another size
// (`installed` tells, entry by entry, whether its file was found in place), and not written since
// by an unfinished patch (the download record's entry for it is installed). What the bundle
// folder really holds.
AssetBundleHashDataWrapper HeldPart(const AssetBundleHashDataWrapper& local, const std::vector<bool>& installed) {
    AssetBundleDownload::Load();
    AssetBundleHashDataWrapper held{local.version, {}};
    held.datas.reserve(local.datas.size());
    for (std::size_t i = 0; i < local.datas.size(); ++i) {
        const AssetBundleHashData& e = local.datas[i];
        if (installed[i] || AssetBundleDownload::Find(e.name)) held.datas.push_back(e);
        else Log::Warning(fmt::format("{}: missing or not the size the local snapshot lists", AssetBundleDownload::GetLocalath(e.name)));
    }
    return held;
}

// Leaves the entries that the snapshot lists with the same name and hash.
void KeepListed(std::vector<AssetBundleHashData>& entries, const AssetBundleHashDataWrapper& snapshot) {
    std::unordered_set<std::string> listed;
    for (auto& e : snapshot.datas) listed.insert(e.name + '\n' + e.hash);
    std::erase_if(entries, [&](const AssetBundleHashData& e) { return !listed.contains(e.name + '\n' + e.hash); });
}

// The most one shipped bundle may hold, checked before it is read.
constexpr std::uintmax_t kMaxShippedBytes = 256ull << 20;

// Copies a shipped bundle in place of the installed one (read once, written beside it, flushed
// and renamed over it) on another thread; the answer is why it failed, or none. The free-space
// probe talks to the platform, so it is asked here, on the main thread; the job finds the file in
// the package and measures it.
std::future<std::optional<std::string>> StartCopy(std::string sourceFolder, std::string name, std::string target) {
    const std::int64_t freeSpace = FileWriter::FreeSpace();
    return BackgroundJobs::Run([sourceFolder = std::move(sourceFolder), name = std::move(name), target = std::move(target),
                                freeSpace]() -> std::optional<std::string> {
        const std::string sourceName = fmt::format("{0}/{1}", sourceFolder, name);
        PackagePath source = ResolveInPackage(sourceFolder, name);
        if (!source) return fmt::format("{}: cannot read the shipped bundle: {}", sourceName, source.error().Text());
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(*source, ec);
        if (ec) return fmt::format("{}: cannot read the shipped bundle: {}", sourceName, ec.message());
        if (size > kMaxShippedBytes) return fmt::format("{}: {} bytes, more than the {} a shipped bundle may hold", sourceName, size, kMaxShippedBytes);
        if (!FileWriter::Fits(size, freeSpace)) return fmt::format("{}: not enough free space to write {} bytes", target, size);
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::ifstream in(*source, std::ios::binary);
        if (!in.read(bytes.data(), static_cast<std::streamsize>(size)) || in.peek() != std::ifstream::traits_type::eof())
            return fmt::format("{}: cannot read the shipped bundle (changed while it was read?)", sourceName);
        try {
            // Each file is flushed; the folder once for all of them (InitStreamingFile's last job).
            ReplaceFile(target, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, FolderSync::Later);
        } catch (const std::exception& e) {
            return fmt::format("{}: {}", target, e.what());
        }
        return std::nullopt;
    });
}

// Flushes the copies' renames into `folder`, then (when there is one) writes `snapshot` in place
// of the local snapshot, on another thread: a power loss never leaves a snapshot that names a
// copy whose name is not on the disk yet. The answer is why it failed, or none.
std::future<std::optional<std::string>> StartSealing(std::string folder, std::optional<AssetBundleHashDataWrapper> snapshot,
                                                     std::string snapshotPath) {
    const std::int64_t freeSpace = FileWriter::FreeSpace();
    return BackgroundJobs::Run([folder = std::move(folder), snapshot = std::move(snapshot), path = std::move(snapshotPath),
                                freeSpace]() -> std::optional<std::string> {
        try {
            SyncFolder(folder);
            if (!snapshot) return std::nullopt;
            const std::string text = snapshot->ToJson();
            if (!FileWriter::Fits(text.size(), freeSpace)) return "not enough free space to write the snapshot";
            ReplaceFile(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        } catch (const std::exception& e) {
            return e.what();
        }
        return std::nullopt;
    });
}

// The package's snapshot (its text read already) and the local one, when there is one, read and
// parsed on another thread, and the local entries' files looked at there: thousands of entries
// would cost their frame many milliseconds.
struct Snapshots {
    std::optional<AssetBundleHashDataWrapper> package, local;
    std::vector<bool> localInstalled;  // by local entry: its file is in place
};

std::future<Snapshots> StartReadingSnapshots(std::string packageText, std::string packagePath, std::string localPath) {
    return BackgroundJobs::Run([text = std::move(packageText), packagePath = std::move(packagePath), localPath = std::move(localPath),
                                folder = AssetBundleDownload::GetLocalath("")] {
        Snapshots read{ParseSnapshot(text, packagePath), std::nullopt, {}};
        std::error_code ec;
        if (read.package && std::filesystem::exists(localPath, ec))
            if (auto local = ReadTextFile(localPath)) read.local = ParseSnapshot(*local, localPath);
        if (read.local)
            for (auto& e : read.local->datas) read.localInstalled.push_back(AssetBundleDownload::IsInstalledIn(folder, e));
        return read;
    });
}

}  // namespace

// Both references are used after suspension, so the caller's variables must outlive this task.
// When the step fails, ended is set and neither the event nor the manifest load follows.
FrameTask ScenePreLoading::InstallStreamingFiles(std::vector<AssetBundleHashData>& copyFile, bool& ended) {
    bool installed = false;
    co_await InitStreamingFile(
        [] {
            if (TUILoading* loading = TUILoading::current())
                loading->UpdateDownloadStatus(CommonCode::IosCheck() ? "UI_UPDATE_CHCEK_FILE" : "UI_UPDATE_INIT_LOCAL");
        },
        [](int copied, int total) {
            if (TUILoading* loading = TUILoading::current()) loading->UpdateProgress(float(copied) / float(total), 1);
        },
        copyFile, installed);
    ended = !installed;
    if (!installed) co_return;
    world().events().Emit({{"event", "boot"}, {"stage", "installed"}, {"copied", copyFile.size()}});
    co_await LoadInstalledManifestBeforePatch();
}

FrameTask ScenePreLoading::InitStreamingFile(std::function<void()> onCopyStart, std::function<void(int, int)> onCopyProgress,
                                             std::vector<AssetBundleHashData>& copyFile, bool& installed) {
    installed = false;
    const ApplicationState& app = world().application();
    PackagePath source = ResolveInPackage(app.packagePath, fmt::format("streaming/{}", kFolder));
    if (!source) {
        Log::Error("The shipped bundles cannot be read: " + source.error().Text());
        co_return;
    }
    std::string sourceFolder = source->generic_string();
    std::string packageSnapshotPath = fmt::format("{0}/{1}", sourceFolder, AssetBundleDownload::kSnapshotName);
    StreamingLoader loader;
    co_await loader.ReadAllText(packageSnapshotPath);
    if (!loader.error.empty()) {
        // A package may ship no bundles; the installed ones (if any) stay as they are.
        Log::Error(fmt::format("{}: the package ships no bundle snapshot: {}", packageSnapshotPath, loader.error));
        installed = true;
        co_return;
    }
    std::string localSnapshotPath = AssetBundleDownload::GetLocalath(AssetBundleDownload::kSnapshotName);
    auto reading = StartReadingSnapshots(std::move(loader.text), packageSnapshotPath, localSnapshotPath);
    while (reading.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await WaitNextFrame{};
    auto [package, local, localInstalled] = reading.get();
    if (!package) {
        installed = true;
        co_return;
    }

    std::error_code ec;
    std::optional<AssetBundleHashDataWrapper> held;
    if (local) held = HeldPart(*local, localInstalled);
    std::vector<AssetBundleHashData> chosen = ShippedBundlesToCopy(*package, held ? &*held : nullptr);
    // An installed snapshot as new as the package's only has its damaged files mended from it.
    const bool upToDate = local && local->version >= package->version;
    if (upToDate) KeepListed(chosen, *local);
    if (upToDate && chosen.empty()) {
        installed = true;
        co_return;
    }

    if (onCopyStart) onCopyStart();
    std::filesystem::create_directories(AssetBundleDownload::GetLocalath(""), ec);
    copyFile.insert(copyFile.end(), chosen.begin(), chosen.end());
    Log::Error(fmt::format(" 替换:{}", chosen.size()));

    if (!chosen.empty()) {
        auto queue = std::make_shared<StreamingCopyQueue>();
        queue->records.assign(chosen.begin(), chosen.end());
        const int total = int(chosen.size());
        auto onCopySuccess = [queue, total, onCopyProgress] {
            if (onCopyProgress) onCopyProgress(total - int(queue->records.size()), total);
        };
        auto onCopyEnd = [queue] { ++queue->copyComplete; };
        for (int i = 0; i < kCopyWorkers; ++i) StartTask(CopyFile(onCopySuccess, onCopyEnd, queue, sourceFolder), "CopyFile");
        while (queue->copyComplete < kCopyWorkers) co_await WaitNextFrame{};
        if (queue->failed) co_return;
    }
    // An up-to-date local snapshot lists the mended files as they now are: only their names are
    // flushed. Otherwise the merged snapshot follows them.
    std::optional<AssetBundleHashDataWrapper> snapshot;
    if (!upToDate) snapshot = MergeShippedSnapshot(*package, local ? &*local : nullptr);
    auto sealing = StartSealing(AssetBundleDownload::GetLocalath(""), std::move(snapshot), localSnapshotPath);
    while (sealing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await WaitNextFrame{};
    if (std::optional<std::string> failure = sealing.get()) {
        Log::Error(fmt::format("{}: {}", localSnapshotPath, *failure));
        // The bundles are in place but not yet recorded: the next try copies them again.
        CreateRetryPopup("UI_UPDATE_WRITE_ERROR");
        co_return;
    }
    installed = true;
}

FrameTask ScenePreLoading::CopyFile(std::function<void()> onCopySuccess, std::function<void()> onCopyEnd,
                                    std::shared_ptr<StreamingCopyQueue> copyFile, std::string wwwStreamingAssetsPath) {
    while (!copyFile->records.empty()) {
        AssetBundleHashData record = copyFile->records.front();
        copyFile->records.pop_front();
        auto copying = StartCopy(wwwStreamingAssetsPath, record.name, AssetBundleDownload::GetLocalath(record.name));
        // The frame each worker waits after a file is the one the copy runs in.
        do co_await WaitNextFrame{};
        while (copying.wait_for(std::chrono::seconds(0)) != std::future_status::ready);
        if (std::optional<std::string> failure = copying.get()) {
            Log::Error(*failure);
            if (messageDialog) {
                // Another worker's dialog is asking already: this file waits in the queue for the
                // same answer, so it is copied before the snapshot claims it.
                copyFile->records.push_back(record);
            } else {
                Ref<ScenePreLoading> self(this);
                messageDialog = CreatePopup(
                    "UI_UPDATE_WRITE_ERROR", CommonDialogType::ConfirmCancel,
                    [self, copyFile, record] {
                        copyFile->records.push_back(record);
                        if (self) self->messageDialog = nullptr;
                    },
                    [self] {
                        if (self) self->world().Quit(0);
                    });
                if (!messageDialog) copyFile->failed = true;
            }
        }
        while (messageDialog) co_await WaitNextFrame{};
        if (onCopySuccess) onCopySuccess();
    }
    if (onCopyEnd) onCopyEnd();
}

}  // namespace prelude
