#pragma once
#include <memory>
#include <optional>
#include <string>

#include "engine/core/FrameTask.h"
#include "engine/net/HttpRequest.h"
#include "framework/assets/AssetBundleHashData.h"
#include "framework/assets/FileWriter.h"

namespace prelude {

// One of the patch's download workers: takes bundles from the shared queue until it is empty,
// fetches each from the content server, checks its bytes against the snapshot's hash and
// installs it, keeping the download record and the counters of AssetBundleDownload.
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
    // Sets `fault` to why the fetched bytes cannot be installed; leaves it empty when they can.
    // The hash is taken on another thread.
    FrameTask CheckBytes(std::optional<std::string>& fault);
    FrameTask WaitForTheNetworkDialog();
    // Writes the bundle on another thread (the file is in place under its name before this
    // returns, so the record saved after it never lists a missing file); when that fails, waits for the write-failure dialog's retry, which puts
    // the bundle back in the queue, and leaves `installed` false.
    FrameTask Install(bool& installed);
};

}  // namespace prelude
