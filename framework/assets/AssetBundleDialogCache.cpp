#include "framework/assets/AssetBundleDialogCache.h"

#include <memory>
#include <utility>

#include "engine/core/Document.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleLoader.h"
#include "framework/assets/BundleHub.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/net/TService.h"

namespace prelude {
namespace {

// Templates come from the content server's folder without a resource version, which holds its
// newest one: the version the patch flow has brought the installed manifest to.
constexpr const char* kBundleFolder = "bundle_1";

// The bundle and template parts of a key "folder/bundle/template"; none for another form.
std::optional<std::pair<std::string, std::string>> SplitKey(const std::string& key) {
    auto first = key.find('/');
    if (first == std::string::npos) return std::nullopt;
    auto second = key.find('/', first + 1);
    if (second == std::string::npos || key.find('/', second + 1) != std::string::npos) return std::nullopt;
    return std::make_pair(key.substr(first + 1, second - first - 1), key.substr(second + 1));
}

}  // namespace

SceneObject* AssetBundleDialogCache::FindDialog(const std::string& assetnPath) const {
    for (const DialogMap* dialogs : {&commonDialog, &dialogList})
        if (auto found = dialogs->find(assetnPath); found != dialogs->end()) return found->second.Get();
    return nullptr;
}

FrameTask AssetBundleDialogCache::LoadingCommon(std::vector<std::string> assetList) { co_await LoadInto(std::move(assetList), commonDialog); }

FrameTask AssetBundleDialogCache::Loading(std::vector<std::string> assetList) {
    ClearDialog();
    co_await LoadInto(std::move(assetList), dialogList);
}

FrameTask AssetBundleDialogCache::LoadInto(std::vector<std::string> assetList, DialogMap& into) {
    co_await TService::Run(AssetBundleLoader::Instance()->InitBundle(kBundleFolder));
    std::vector<std::pair<std::string, std::shared_ptr<BundleAssetLoadOperation>>> loads;
    for (const std::string& key : assetList) {
        if (commonDialog.contains(key)) continue;
        auto parts = SplitKey(key);
        if (!parts) continue;
        loads.emplace_back(key, BundleHub::LoadAssetAsync(parts->first, parts->second, AssetType::Template));
    }
    for (auto& [key, load] : loads) {
        co_await TService::Run(load->Until());
        auto dialog = load->GetAsset<Template>();
        if (!dialog) continue;
        SceneObject* instance = PrefabLoader::Instantiate(dialog, static_cast<SceneObject*>(nullptr));
        if (!instance) continue;
        instance->SetActive(false);
        World::Current().DontDestroyOnLoad(instance);
        into[key] = instance;
    }
    // Every named bundle once per key, held keys included: each load keeps its bundles only
    // while it runs.
    for (const std::string& key : assetList)
        if (auto parts = SplitKey(key)) BundleHub::UnloadAssetBundle(parts->first);
}

void AssetBundleDialogCache::Clear(DialogMap& dialogs) {
    for (auto& [key, dialog] : dialogs)
        if (SceneObject* instance = dialog.Get()) instance->world().DestroyImmediate(instance);
    dialogs.clear();
}

void AssetBundleDialogCache::ClearCommonDialog() { Clear(commonDialog); }
void AssetBundleDialogCache::ClearDialog() { Clear(dialogList); }

}  // namespace prelude
