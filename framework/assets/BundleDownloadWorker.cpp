/*
 * Downloads the queued bundles of a patch, checks each body's SHA-256 and writes the file,
 * fetching one bundle while the one before is written. Run takes an entry, sends its request and,
 * once the body is there, waits in FinishWriting for the earlier file before StartWriting hands
 * the new bytes to a background job. A failed entry can return to the queue, so the loop ends only
 * when the queue is empty with no write left. Queue, record, counters and network dialog belong to
 * AssetBundleDownload and are shared by the workers.
 */
#include "framework/assets/BundleDownloadWorker.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>

#include <fmt/format.h>

#include "engine/core/BackgroundJobs.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/crypto/Crypto.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/ui/TUILoading.h"

namespace prelude {

namespace {

// The most a bundle's body may hold: the size its snapshot entry gives, and a slack for sizes
// rounded where the snapshot was written. A larger body fails as soon as it passes this.
std::size_t MaxBodyBytes(float fileSizeMegabytes) {
    // An unusable size counts as 0 and leaves just the 65536 bytes of slack. A size of 10 gives
    // 10485760 * 1.01 + 65536, cut to 10656153 bytes; the 1e12 cap bounds the value before the
    // cast.
    double listed = std::isfinite(fileSizeMegabytes) && fileSizeMegabytes > 0 ? fileSizeMegabytes * 1048576.0 : 0;
    return static_cast<std::size_t>(std::min(listed * 1.01 + 64 * 1024, 1e12));
}

// The shared network dialog, under the loading screen's root and above its story caption.
void ShowNetworkDialog() {
    ScenePreLoading* launcher = ScenePreLoading::Ins;
    if (!launcher) return;
    CommonDialog* dialog = launcher->CreatePopup("CM_NETWORK_NET_REACHABLE", CommonDialogType::Confirm, [] {
        if (AssetBundleDownload::messageDialog) AssetBundleDownload::messageDialog->Close();
        AssetBundleDownload::messageDialog = nullptr;
    }, nullptr);
    AssetBundleDownload::messageDialog = dialog;
    if (!dialog) return;
    if (TUILoading* loading = TUILoading::current()) {
        if (loading->loadingSceneUIRoot) dialog->sceneObject()->SetParent(loading->loadingSceneUIRoot.Get());
        dialog->sceneObject()->set_localPosition({0, 0, 0});
        if (loading->storyMentLabel) dialog->AddWidgetDepth(loading->storyMentLabel->depth());
    }
}

}  // namespace

std::optional<std::string> BundleDownloadWorker::Fault() const {
    if (downLoad.error()) return *downLoad.error();
    std::string hash = digest_->Hex();
    if (hash != bundle.hash) return fmt::format("the bytes' SHA-256 is {}, the snapshot's {}", hash, bundle.hash);
    return std::nullopt;
}

FrameTask BundleDownloadWorker::WaitForTheNetworkDialog() {
    if (!AssetBundleDownload::messageDialog) ShowNetworkDialog();
    while (AssetBundleDownload::messageDialog) co_await WaitForEndOfFrame{};
}

void BundleDownloadWorker::StartWriting() {
    Writing& w = writing_.emplace(Writing{bundle, std::move(downLoad), AssetBundleDownload::GetLocalath(bundle.name), {}});
    const std::string& bytes = w.request.text();
    if (!fileWriter.HasRoomFor(bytes.size())) {
        // A future that is ready at once sends this failure through the same path as a failed
        // write.
        std::promise<std::optional<std::string>> noRoom;
        noRoom.set_value(fmt::format("not enough free space to write {} bytes", bytes.size()));
        w.failure = noRoom.get_future();
        return;
    }
    // The job refers to the path and bytes inside writing_, so writing_ must stay in place until
    // the future is ready; FinishWriting moves it only then.
    w.failure = BackgroundJobs::Run([writer = fileWriter, &path = w.path, &bytes]() -> std::optional<std::string> {
        try {
            writer.Replace(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            return std::nullopt;
        } catch (const std::exception& e) {
            return e.what();
        }
    });
}

bool BundleDownloadWorker::WriteIsDone() {
    return !writing_ || writing_->failure.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

FrameTask BundleDownloadWorker::FinishWriting() {
    if (!writing_) co_return;
    while (!WriteIsDone()) co_await WaitNextFrame{};
    Writing w = std::move(*writing_);
    writing_.reset();
    if (std::optional<std::string> failure = w.failure.get(); !failure) {
        AssetBundleDownload::Record(w.bundle);
        AssetBundleDownload::downloadedFileSize += w.bundle.fileSize;
        w.request.Dispose();
        ++AssetBundleDownload::downloadedCount;
        AssetBundleDownload::Save();
        co_return;
    } else {
        Log::Error(fmt::format("{}: {}", w.path, *failure));
    }
    w.request.Dispose();
    // Cleared before the popup opens, or an earlier retry would end the wait below at once.
    confirm = false;
    if (ScenePreLoading* launcher = ScenePreLoading::Ins)
        launcher->CreatePopup(
            "UI_UPDATE_WRITE_ERROR\n", CommonDialogType::ConfirmCancel,
            [worker = weak_from_this(), failed = w.bundle] {
                // The dialog holds no ownership of the worker, and it requeues the entry taken
                // from w because `bundle` may already name the next download.
                if (auto self = worker.lock()) {
                    self->confirm = true;
                    AssetBundleDownload::downloadQueue.push_back(failed);
                }
            },
            [] { World::Current().Quit(0); });
    while (!confirm) co_await WaitNextFrame{};
}

FrameTask BundleDownloadWorker::Run(std::shared_ptr<BundleDownloadWorker> self) {
    auto& queue = AssetBundleDownload::downloadQueue;
    for (;;) {
        // The last bundle's file, written while this worker waited, joins the record before the
        // queue is looked at: a bundle queued twice then finds itself installed.
        if (writing_ && (WriteIsDone() || queue.empty() || queue.front().name == writing_->bundle.name)) co_await FinishWriting();
        if (queue.empty()) break;
        bundle = queue.front();
        queue.pop_front();
        ++AssetBundleDownload::downloadIdx;
        if (const AssetBundleHashData* done = AssetBundleDownload::Find(bundle.name); done && done->hash == bundle.hash) continue;
        url = AssetBundleDownload::downloadURL() + bundle.name;
        Log::Info(fmt::format("{} - index : {}   Start Download => {}", index, AssetBundleDownload::downloadIdx, url));

        co_await WaitForEndOfFrame{};
        // A new digest for each attempt keeps the bytes of an earlier one out of the hash; the
        // callback shares its ownership.
        digest_ = std::make_shared<Sha256Stream>();
        downLoad = HttpRequest::Send({.url = url,
                                      .onBody = [digest = digest_](std::string_view piece) { digest->Add(piece); },
                                      .maxBytes = MaxBodyBytes(bundle.fileSize)});
        timeOut = 0;
        while (!downLoad.isDone()) {
            // Adds 0.1 per poll for the log line below and ends no download: 25 polls show as
            // about 2.5 seconds, however long the frames took.
            timeOut += 0.1f;
            co_await WaitForSeconds{0.1};
        }
        Log::Info(fmt::format("download complete => {} in {} Seconds", url, timeOut));
        // writing_ has room for one file, and replacing it during a write would destroy the bytes
        // the job reads.
        co_await FinishWriting();

        if (std::optional<std::string> fault = Fault()) {
            Log::Info(fmt::format("download error => {} : {}", *fault, downLoad.url()));
            // Goes to the back before the wait, so the other entries come first and another worker
            // may take this one meanwhile.
            queue.push_back(bundle);
            co_await WaitForTheNetworkDialog();
            downLoad.Dispose();
            continue;
        }

        if (AssetBundleDownload::messageDialog) AssetBundleDownload::messageDialog->Close();
        timeOut = 0;
        StartWriting();
    }
}

}  // namespace prelude
