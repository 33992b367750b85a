// The last stage of the boot road: the interface metadata and the game module from the
// installed bundles, then the fade and the login scene.
#include <fmt/format.h>

#include "engine/core/Document.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "engine/module/InterfaceMetadata.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/PrefabLoader.h"
#include "framework/launcher/SceneLoadUtil.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/net/TService.h"
#include "framework/services/BuildSettings.h"
#include "framework/ui/TUILoading.h"
#include "framework/ui/TUILoadingEffect.h"

namespace prelude {

std::shared_ptr<CodeModule> ScenePreLoading::_hotUpdateAss;

namespace {

StaticReset resetModule([] { ScenePreLoading::_hotUpdateAss = nullptr; });

constexpr const char* kModuleBundle = "dlls.hotupdate";
constexpr const char* kMetadataBundle = "dlls.strippedaot";

std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether the module bundle, as the cache opened it, lists this asset.
bool ModuleBundleHolds(const std::string& name) {
    auto& caches = AssetBundleCache::Instance()->bundleCaches;
    auto it = caches.find(kModuleBundle);
    return it != caches.end() && it->second->Contains(name);
}

// The signature the content tool packs beside the module; empty when there is none.
std::string ModuleSignature() {
    std::string name = std::string(ScenePreLoading::kHotUpdateModule) + ".sig";
    if (!ModuleBundleHolds(name)) return {};
    auto signature = AssetBundleCache::Instance()->bundleCaches.at(kModuleBundle)->LoadAsset<TextAsset>(name, AssetType::Bytes);
    return signature ? signature->text : std::string();
}

// The screen fade of the loading effect, when it has a cover to fade; `make` makes the effect
// when there is none yet.
TUIFade* ScreenFade(bool make) {
    TUILoadingEffect* effect = make || TUILoadingEffect::CheckInstance() ? TUILoadingEffect::current() : nullptr;
    TUIFade* fade = effect ? effect->uiFade.Get() : nullptr;
    return fade && fade->fadeTexture ? fade : nullptr;
}

}  // namespace

void ScenePreLoading::LoadMetadataForAOTAssemblies() {
    auto bundle = AssetBundleCache::Instance()->LoadBundle("bundle_1", kMetadataBundle, false);
    if (!bundle) return;
    constexpr MetadataMode mode = MetadataMode::SuperSet;
    for (const AssetBundle::AssetInfo& info : bundle->assets()) {
        auto asset = bundle->LoadAsset<TextAsset>(info.name, info.type);
        if (!asset) {
            Log::Error(fmt::format("LoadMetadataForAOTAssembly:{0}: {1} is not a text asset", info.name, AssetTypeName(info.type)));
            continue;
        }
        MetadataResult ret = LoadMetadata(BytesOf(asset->text), mode);
        Log::Info(fmt::format("LoadMetadataForAOTAssembly:{0}. mode:{1} ret:{2}", info.name, MetadataModeName(mode), static_cast<int>(ret)));
    }
}

bool ScenePreLoading::LoadDlls() {
    LoadMetadataForAOTAssemblies();
    std::string asset = std::string("bundle_1/dlls.hotupdate/") + kHotUpdateModule;
    auto image = AssetBundleCache::Instance()->Get<TextAsset>(asset, true);
    if (!image) {
        // A module the bundle holds but that cannot be read (over the asset cap, say) is refused
        // like any other; with no module at all the cache has said so in the log, and the road
        // stops here without a dialog, on the loading screen rather than on the nothing the
        // string table's stage left.
        if (ModuleBundleHolds(kHotUpdateModule)) {
            RefuseModule("unreadable");
        } else {
            TUILoading::ShowUI(true, TUILoading::Type::PreLoading, "");
            if (TUILoading* loading = TUILoading::current()) loading->UpdateProgress(1, 1);
        }
        return false;
    }

    std::string signature = ModuleSignature();
    CodeModule::Refused refused;
    _hotUpdateAss = CodeModule::Load(kHotUpdateModule, BytesOf(image->text), BytesOf(signature),
                                     BuildSettings::Current().moduleVerificationKey, world(), refused, asset);
    if (!_hotUpdateAss) {
        RefuseModule(ModuleRefusalName(refused.refusal));
        return false;
    }
    world().events().Emit({{"event", "boot"}, {"stage", "module-loaded"}, {"module", kHotUpdateModule}});
    return true;
}

void ScenePreLoading::RefuseModule(const std::string& reason) {
    world().events().Emit({{"event", "boot"}, {"stage", "module-refused"}, {"reason", reason}});
    // Nothing the player can do here mends the module: quitting is the only button.
    Ref<ScenePreLoading> self(this);
    CreatePopup(kModuleRefusedId, CommonDialogType::Quit, [self] {
        if (self) self->QuitApplication();
    }, nullptr);
}

FrameTask ScenePreLoading::LoadingNextScene() {
    co_await StartTask(SceneLoadingStart(), "SceneLoadingStart");
    AsyncOperation operation = SceneLoadUtil::LoadScene(SceneLoadUtil::sceneNames[1]);
    while (!operation.isDone()) co_await WaitNextFrame{};
}

FrameTask ScenePreLoading::SceneLoadingStart() {
    if (TUIFade* fade = ScreenFade(true); fade && fade->fadeTexture->alpha() < 1) {
        Ref<TUIFade> watched(fade);
        co_await TService::Run(FadeOut(0.2f));
        // A fade that no longer runs (its service gone) would leave this waiting for ever.
        while (watched && watched->fadeTexture && watched->fadeTexture->alpha() < 1 && watched->IsPlaying())
            co_await WaitForEndOfFrame{};
    }
    PrefabLoader::Clear();
    co_await WaitNextFrame{};
}

FrameTask ScenePreLoading::FadeOut(float time) {
    TUIFade* fade = ScreenFade(false);
    if (!fade) co_return;
    if (SceneObject* cover = fade->CachedSceneObject()) cover->SetActive(true);
    co_await TService::Run(fade->FadeOut(time));
}

}  // namespace prelude
