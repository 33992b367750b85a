/*
 * Points the bundle hub at one version's folder on the content server, fetches that folder's
 * snapshot and hands the answer, error or text, to AssetBundleDownload. A small component beside
 * it places a cached template when it wakes.
 */
#include "framework/assets/AssetBundleLoader.h"

#include <fmt/format.h>

#include "engine/bundles/ContentFetch.h"
#include "engine/core/Document.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/BundleHub.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/net/TNetworkData.h"

namespace prelude {

FrameTask AssetBundleLoader::InitBundle(std::string version) {
    if (isInit && currentVersion == version) co_return;
    isInit = true;
    currentVersion = version;
    // The closing slash is needed: the snapshot's name, and later each bundle's, is appended
    // directly.
    BundleHub::baseDownloadingURL = fmt::format("{0}/{1}/", TNetworkData::cdnURL(), version);
    std::string address = BundleHub::baseDownloadingURL + AssetBundleDownload::kSnapshotName;
    ContentFetch request = ContentFetch::Get(address);
    while (!request.isDone()) co_await WaitForEndOfFrame{};
    AssetBundleDownload::TakeCdnSnapshot(address, request.error(), request.text());
}

void AssetBundleGoLoader::Awake() {
    auto go = AssetBundleCache::Instance()->Get<Template>(abPath);
    if (go) PrefabLoader::Instantiate(go, root);
}

}  // namespace prelude
