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

// Waits a frame at a time for a job running on another thread, so the frame loop goes on while
// a bundle of megabytes is hashed or written.
template <class T>
FrameTask Finish(std::future<T>& job) {
    while (job.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await WaitNextFrame{};
}

}  // namespace

FrameTask BundleDownloadWorker::CheckBytes(std::optional<std::string>& fault) {
    if (downLoad.error()) {
        fault = *downLoad.error();
        co_return;
    }
    // The request stays undisposed while the job reads its bytes: this worker waits for it.
    auto hashing = BackgroundJobs::Run([&bytes = downLoad.text()] { return Sha256Hex(bytes); });
    co_await Finish(hashing);
    std::string hash = hashing.get();
    if (hash != bundle.hash) fault = fmt::format("the bytes' SHA-256 is {}, the snapshot's {}", hash, bundle.hash);
}

FrameTask BundleDownloadWorker::WaitForTheNetworkDialog() {
    if (!AssetBundleDownload::messageDialog) ShowNetworkDialog();
    while (AssetBundleDownload::messageDialog) co_await WaitForEndOfFrame{};
}

FrameTask BundleDownloadWorker::Install(bool& installed) {
    std::string path = AssetBundleDownload::GetLocalath(bundle.name);
    const std::string& bytes = downLoad.text();
    if (!fileWriter.HasRoomFor(bytes.size())) {
        installed = false;
        Log::Error(fmt::format("{}: not enough free space to write {} bytes", path, bytes.size()));
    } else {
        auto writing = BackgroundJobs::Run([this, &path, &bytes]() -> std::optional<std::string> {
            try {
                fileWriter.Replace(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
                return std::nullopt;
            } catch (const std::exception& e) {
                return e.what();
            }
        });
        co_await Finish(writing);
        std::optional<std::string> failure = writing.get();
        installed = !failure;
        if (failure) Log::Error(fmt::format("{}: {}", path, *failure));
    }
    if (installed) co_return;
    confirm = false;
    if (ScenePreLoading* launcher = ScenePreLoading::Ins)
        launcher->CreatePopup(
            "UI_UPDATE_WRITE_ERROR\n", CommonDialogType::ConfirmCancel,
            [worker = weak_from_this()] {
                if (auto self = worker.lock()) {
                    self->confirm = true;
                    AssetBundleDownload::downloadQueue.push_back(self->bundle);
                    self->downLoad.Dispose();
                }
            },
            [] { World::Current().Quit(0); });
    while (!confirm) co_await WaitNextFrame{};
}

FrameTask BundleDownloadWorker::Run(std::shared_ptr<BundleDownloadWorker> self) {
    auto& queue = AssetBundleDownload::downloadQueue;
    while (!queue.empty()) {
        bundle = queue.front();
        queue.pop_front();
        ++AssetBundleDownload::downloadIdx;
        if (const AssetBundleHashData* done = AssetBundleDownload::Find(bundle.name); done && done->hash == bundle.hash) continue;
        url = AssetBundleDownload::downloadURL() + bundle.name;
        Log::Info(fmt::format("{} - index : {}   Start Download => {}", index, AssetBundleDownload::downloadIdx, url));

        co_await WaitForEndOfFrame{};
        downLoad = HttpRequest::Send({.url = url, .maxBytes = MaxBodyBytes(bundle.fileSize)});
        timeOut = 0;
        while (!downLoad.isDone()) {
            timeOut += 0.1f;
            co_await WaitForSeconds{0.1};
        }
        Log::Info(fmt::format("download complete => {} in {} Seconds", url, timeOut));

        std::optional<std::string> fault;
        co_await CheckBytes(fault);
        if (fault) {
            Log::Info(fmt::format("download error => {} : {}", *fault, downLoad.url()));
            queue.push_back(bundle);
            co_await WaitForTheNetworkDialog();
            downLoad.Dispose();
            continue;
        }

        if (AssetBundleDownload::messageDialog) AssetBundleDownload::messageDialog->Close();
        timeOut = 0;
        bool installed = false;
        co_await Install(installed);
        if (!installed) continue;
        auto& record = AssetBundleDownload::loadedBundleData->list;
        if (std::find(record.begin(), record.end(), bundle) == record.end()) record.push_back(bundle);
        AssetBundleDownload::downloadedFileSize += bundle.fileSize;
        downLoad.Dispose();
        ++AssetBundleDownload::downloadedCount;
        AssetBundleDownload::Save();
    }
}

}  // namespace prelude
