#pragma once
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/FrameTask.h"
#include "engine/crypto/Crypto.h"
#include "engine/net/HttpRequest.h"
#include "framework/assets/AssetBundleHashData.h"
#include "framework/assets/FileWriter.h"

namespace prelude {

// One of the patch's download workers: takes bundles from the shared queue until it is empty,
// fetches each from the content server, checks its bytes against the snapshot's hash and
// installs it, keeping the download record and the counters of AssetBundleDownload.
//
// Nothing here costs the worker a frame of its own: the body is hashed on the network thread as
// it arrives, and a bundle's file is written on another thread while the worker waits before
// and polls for its next request; the bundle joins the record and the counters once its file is
// in place.
class BundleDownloadWorker : public std::enable_shared_from_this<BundleDownloadWorker> {
public:
    explicit BundleDownloadWorker(int index) : index(index) {}

    // The worker lives as long as its task: `self` is this worker.
    FrameTask Run(std::shared_ptr<BundleDownloadWorker> self);

    int index;
    FileWriter fileWriter;
    AssetBundleHashData bundle;
    HttpRequest downLoad;
    std::string url;
    float timeOut = 0;
    bool confirm = false;

private:
    // A fetched bundle whose file is being written; its request holds the bytes until then.
    struct Writing {
        AssetBundleHashData bundle;
        HttpRequest request;
        std::string path;
        std::future<std::optional<std::string>> failure;
    };

    // Why the fetched bytes cannot be installed; none when they can.
    std::optional<std::string> Fault() const;
    FrameTask WaitForTheNetworkDialog();
    // Starts writing the fetched bundle; a bundle there is no room for fails at once.
    void StartWriting();
    // Waits for the file being written (when there is one); then the bundle joins the record, or
    // the write-failure dialog's retry puts it back in the queue.
    FrameTask FinishWriting();
    bool WriteIsDone();

    std::shared_ptr<Sha256Stream> digest_;
    std::optional<Writing> writing_;
};

}  // namespace prelude
