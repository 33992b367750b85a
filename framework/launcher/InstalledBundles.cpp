// The boot road's use of the installed bundles: the manifest that the asset bundle cache finds
// dependencies in, and the string table that replaces the packed one.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <optional>

#include <fmt/format.h>

#include "engine/core/BackgroundJobs.h"
#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/BundleHub.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/localization/TTable.h"
#include "framework/sound/TSoundBGM.h"
#include "framework/sound/TSoundManager.h"
#include "framework/ui/TUILoading.h"

namespace prelude {

namespace {

// Whether every bundle the installed snapshot lists is in the bundle folder, and no unfinished
// patch has written newer files over some of them: the snapshot is read and every file looked at
// on another thread (thousands of them would cost a frame tens of milliseconds). None when the
// answer is no already.
std::optional<std::future<bool>> StartCheckingInstalledFolder() {
    const std::string snapshotPath = AssetBundleDownload::GetLocalath(AssetBundleDownload::kSnapshotName);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(snapshotPath, ec)) return std::nullopt;
    const std::string manifestPath = AssetBundleDownload::GetLocalath(AssetBundleDownload::_downloadFolderRootName);
    if (!std::filesystem::is_regular_file(manifestPath, ec)) return std::nullopt;
    AssetBundleDownload::Load();
    if (!AssetBundleDownload::loadedBundleData->list.empty()) return std::nullopt;
    return BackgroundJobs::Run([snapshotPath, folder = AssetBundleDownload::GetLocalath("")] {
        try {
            auto text = ReadTextFile(snapshotPath);
            if (!text) return false;
            for (auto& e : AssetBundleHashDataWrapper::Parse(*text).datas)
                if (!AssetBundleDownload::IsInstalledIn(folder, e)) return false;
            return true;
        } catch (const JsonError&) {
            // The patch reports an unreadable snapshot itself; until then nothing is opened.
            return false;
        }
    });
}

// The manifest bundle opened before describes the folder as it was then: it is closed so that the
// file is read again.
void CloseManifestBundle() {
    auto& loaded = BundleHub::loadedBundles;
    if (auto it = loaded.find(AssetBundleDownload::_downloadFolderRootName); it != loaded.end()) {
        it->second.m_AssetBundle->Unload(false);
        loaded.erase(it);
    }
    BundleHub::manifest.reset();
}

}  // namespace

FrameTask ScenePreLoading::LoadInstalledManifest() {
    CloseManifestBundle();
    auto operation = BundleHub::Initialize(AssetBundleDownload::_downloadFolderRootName);
    co_await operation->Until();
    // The bundle manager takes the manifest from the finished load in its next step.
    auto& pending = BundleHub::operations;
    while (std::find(pending.begin(), pending.end(), operation) != pending.end()) co_await WaitNextFrame{};
    // The loading screen's music can be read now.
    if (BundleHub::manifest) TSoundBGM::PlayWaitingTracks(world());
}

bool ScenePreLoading::SetAsideUnusableManifest() {
    const std::string& name = AssetBundleDownload::_downloadFolderRootName;
    const std::string path = AssetBundleDownload::GetLocalath(name);
    std::error_code ec;
    bool expected = std::filesystem::exists(path, ec);
    if (expected) {
        Log::Error(fmt::format("{}: the installed manifest cannot be used; it is removed, and the next road installs it again", path));
        if (!std::filesystem::remove(path, ec) && ec) Log::Error(fmt::format("{}: cannot remove it: {}", path, ec.message()));
    }
    auto lists = [&](const std::shared_ptr<AssetBundleHashDataWrapper>& snapshot) {
        return snapshot && std::any_of(snapshot->datas.begin(), snapshot->datas.end(), [&](auto& e) { return e.name == name; });
    };
    expected = expected || lists(AssetBundleDownload::localAssetBundleData) || lists(AssetBundleDownload::cdnAssetBundleData);
    if (expected) world().events().Emit({{"event", "boot"}, {"stage", "manifest-unusable"}});
    return expected;
}

FrameTask ScenePreLoading::LoadInstalledManifestBeforePatch() {
    std::optional<std::future<bool>> checking = StartCheckingInstalledFolder();
    if (!checking) co_return;
    while (checking->wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await WaitNextFrame{};
    if (!checking->get()) co_return;
    co_await LoadInstalledManifest();
}

void ScenePreLoading::CloseBundlesReplacedByPatch() {
    // Assets already handed out (a clip that is playing) stay usable; nothing is served from the
    // old files again.
    if (AssetBundleCache::CheckInstance()) AssetBundleCache::Instance()->Clear(false);
    if (TSoundManager::CheckInstance()) TSoundManager::ReloadBGMOnNextPlay();
    CloseManifestBundle();
}

void ScenePreLoading::LoadInstalledStringTable() {
    if (!TTable::LoadAssetBundleStringTable()) Log::Error("The installed string table cannot be used; the packed one stays");
    TUILoading::ShowUI(false, TUILoading::Type::PreLoading, "");
    world().events().Emit({{"event", "boot"}, {"stage", "string-table"}});
}

}  // namespace prelude
