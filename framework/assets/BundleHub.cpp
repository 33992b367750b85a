/*
 * Loads bundles by name, counts their holders and runs asset, scene and manifest loads on them. A
 * request resolves the name to a variant, counts a reference or starts a download, does the same
 * for the dependencies, and queues an operation. Once a frame the component's Update moves
 * finished downloads to loadedBundles or downloadErrors and then advances the operations, which
 * start their request when GetLoadedAssetBundle answers with the bundle. Initialize must come
 * first and its operation finish: it creates that component and supplies the manifest other loads
 * need. The maps are static, one set for every caller.
 */
#include "framework/assets/BundleHub.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleDownload.h"

namespace prelude {

BundleHub::LogMode BundleHub::logMode = BundleHub::LogMode::All;
std::string BundleHub::baseDownloadingURL;
std::vector<std::string> BundleHub::activeVariants;
std::shared_ptr<BundleManifest> BundleHub::manifest;
std::map<std::string, LoadedBundle> BundleHub::loadedBundles;
std::map<std::string, BundleDownloadRequest> BundleHub::downloads;
std::map<std::string, std::string> BundleHub::downloadErrors;
std::vector<std::shared_ptr<BundleLoadOperation>> BundleHub::operations;
std::map<std::string, std::vector<std::string>> BundleHub::dependencies;
std::map<std::string, int> BundleHub::pendingReferences;

namespace {

// Restores every static field above to its starting value; a field added there needs a line here
// too, or its value outlives a reset.
StaticReset reset([] {
    BundleHub::logMode = BundleHub::LogMode::All;
    BundleHub::baseDownloadingURL.clear();
    BundleHub::activeVariants.clear();
    BundleHub::manifest.reset();
    BundleHub::loadedBundles.clear();
    BundleHub::downloads.clear();
    BundleHub::downloadErrors.clear();
    BundleHub::operations.clear();
    BundleHub::dependencies.clear();
    BundleHub::pendingReferences.clear();
});

std::string FirstPiece(const std::string& name) { return name.substr(0, name.find('.')); }
std::string SecondPiece(const std::string& name) {
    auto dot = name.find('.');
    if (dot == std::string::npos) return {};
    auto next = name.find('.', dot + 1);
    return name.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
}

constexpr const char* kNeedsManifest = "Please initialize AssetBundleManifest by calling BundleHub.Initialize()";

}  // namespace

FrameTask BundleLoadOperation::Until() {
    // The task's own pointer keeps the operation alive after Update has dropped it from the hub's
    // list.
    auto self = shared_from_this();
    while (!self->IsDone()) co_await WaitNextFrame{};
}

// Asks for the bundle once a frame until it is usable. The answer false after the start takes the
// operation off the list; IsDone then reads its end from the request.
bool BundleRequestOperation::Update() {
    if (Started()) return false;
    auto bundle = BundleHub::GetLoadedAssetBundle(m_AssetBundleName);
    if (!bundle) m_DownloadingError = bundle.error().reason;
    if (!bundle || !*bundle) return true;
    Start(*(*bundle)->m_AssetBundle);
    return false;
}

bool BundleRequestOperation::IsDone() {
    const AsyncOperation* request = Started();
    if (!request && !m_DownloadingError.empty()) {
        Log::Error("[BundleHub] " + m_DownloadingError);
        return true;
    }
    return request && request->isDone();
}

std::string BundleRequestOperation::error() const {
    const AsyncOperation* request = Started();
    return request ? request->error() : m_DownloadingError;
}

void BundleAssetLoadOperation::Start(AssetBundle& bundle) {
    m_Request = m_Type ? bundle.LoadAssetAsync(m_AssetName, *m_Type) : bundle.LoadAssetAsync(m_AssetName);
}

std::shared_ptr<Resource> BundleAssetLoadOperation::GetAsset() const { return m_Request && m_Request->isDone() ? m_Request->asset() : nullptr; }

void BundleSceneLoadOperation::Start(AssetBundle& bundle) {
    // The document is read when the world carries the load out; a bundle closed by then has no scene.
    std::weak_ptr<AssetBundle> from = bundle.shared_from_this();
    auto source = [from](const std::string& levelName, std::string& origin) -> std::optional<std::string> {
        auto opened = from.lock();
        if (!opened || !opened->Contains(levelName)) return std::nullopt;
        auto scene = opened->LoadAsset<TextAsset>(levelName, AssetType::Scene);
        if (!scene) return std::nullopt;
        origin = opened->origin() + "/" + levelName;
        return scene->text;
    };
    m_Request = World::Current().LoadSceneAsync(m_LevelName, m_IsAdditive ? LoadSceneMode::Additive : LoadSceneMode::Single, source);
}

bool BundleManifestLoadOperation::Update() {
    // The base answer is ignored: it turns false as soon as the request starts, but this operation
    // must stay listed until the manifest has arrived.
    BundleAssetLoadOperation::Update();
    if (!m_DownloadingError.empty()) return false;
    if (m_Request && m_Request->isDone()) {
        BundleHub::manifest = std::dynamic_pointer_cast<BundleManifest>(m_Request->asset());
        // A refused manifest (its decoder logged why) is not kept open: the next Initialize
        // reads the file again, which may have been repaired meanwhile.
        if (!BundleHub::manifest)
            if (auto it = BundleHub::loadedBundles.find(m_AssetBundleName); it != BundleHub::loadedBundles.end()) {
                it->second.m_AssetBundle->Unload(false);
                BundleHub::loadedBundles.erase(it);
            }
        return false;
    }
    return true;
}

void BundleHub::Info(const std::string& text) {
    if (logMode == LogMode::All) Log::Info("[BundleHub] " + text);
}
void BundleHub::Warning(const std::string& text) {
    if (logMode == LogMode::All) Log::Warning("[BundleHub] " + text);
}
void BundleHub::Error(const std::string& text) { Log::Error("[BundleHub] " + text); }

VersionedBundleCache BundleHub::Cache() { return VersionedBundleCache(World::Current().application().persistentDataPath / "BundleCache"); }

std::shared_ptr<BundleManifestLoadOperation> BundleHub::Initialize(const std::string& manifestBundleName) {
    // One component advances the loads, however often the manifest is read.
    if (!World::Current().FindObjectOfType<BundleHub>()) {
        SceneObject* object = World::Current().CreateObject("BundleHub");
        object->AddComponent<BundleHub>();
        // A single-mode scene load would otherwise remove the component, and no download or
        // operation would advance.
        World::Current().DontDestroyOnLoad(object);
    }
    LoadAssetBundle(manifestBundleName, true);
    auto op = std::make_shared<BundleManifestLoadOperation>(manifestBundleName, BundleManifest::kAssetName, AssetType::Manifest);
    operations.push_back(op);
    return op;
}

void BundleHub::LoadAssetBundle(const std::string& name, bool isManifest) {
    Info(fmt::format("Loading Asset Bundle {0}: {1}", isManifest ? "Manifest" : "", name));
    // Only the manifest bundle can load without a manifest; for the others LoadAssetBundleInternal
    // reads their hash from it without a check.
    if (!isManifest && !manifest) {
        Error(kNeedsManifest);
        return;
    }
    LoadAssetBundleInternal(name, isManifest);
    // Every request holds the dependencies as it holds the bundle, also one made while the bundle
    // downloads or after it has loaded, so that one holder's unload never closes a dependency
    // under another.
    if (!isManifest) LoadDependencies(name);
}

void BundleHub::LoadAssetBundleInternal(const std::string& name, bool isManifest) {
    if (isManifest) {
        // A retry after a failed start tries the file again.
        downloadErrors.erase(name);
        if (!loadedBundles.count(name)) {
            auto path = AssetBundleDownload::GetLocalath(name);
            auto bundle = AssetBundle::LoadFromFile(path);
            if (bundle) loadedBundles[name] = LoadedBundle{bundle, 1};
            else downloadErrors[name] = fmt::format("The manifest bundle {} cannot be opened from {}", name, path);
        }
        return;
    }
    if (auto it = loadedBundles.find(name); it != loadedBundles.end()) {
        ++it->second.m_ReferencedCount;
        return;
    }
    // Each request while the download runs is a reference too, so that one holder's unload does
    // not close the bundle under another.
    if (downloads.count(name)) {
        // The request that started the download is not counted here: three requests leave 2, and
        // Update then stores 1 + 2 = 3 references.
        ++pendingReferences[name];
        return;
    }
    // A failed download is not tried again; its error answers every later load.
    if (downloadErrors.count(name)) return;
    downloads.emplace(name, Cache().Download(baseDownloadingURL + name, name, manifest->GetAssetBundleHash(name)));
}

// Dependencies go to LoadAssetBundleInternal, which looks up none of their own, so the manifest's
// list must already name the indirect ones. A bundle that needs nothing gets no record, and
// GetLoadedAssetBundle then waits for the bundle alone.
void BundleHub::LoadDependencies(const std::string& name) {
    if (!manifest) {
        Error(kNeedsManifest);
        return;
    }
    auto needed = manifest->GetAllDependencies(name);
    if (needed.empty()) return;
    // Variants are chosen before the list is recorded, so that later checks and unloads use the
    // names the bundles were loaded under.
    for (auto& d : needed) d = RemapVariantName(d);
    dependencies[name] = needed;
    for (auto& d : needed) LoadAssetBundleInternal(d, false);
}

// Picks, among the variants sharing the name's first piece, the one whose second piece comes
// earliest in activeVariants. With {"hd", "sd"}, "ui.sd" and "ui.hd" rank 1 and 0, so even a
// request for "ui.sd" gets "ui.hd".
std::string BundleHub::RemapVariantName(const std::string& name) {
    const std::string base = FirstPiece(name);
    int bestRank = INT_MAX;
    const std::string* best = nullptr;
    for (auto& candidate : manifest->GetAllAssetBundlesWithVariant()) {
        if (FirstPiece(candidate) != base) continue;
        auto it = std::find(activeVariants.begin(), activeVariants.end(), SecondPiece(candidate));
        // kNoVariantRank is one below the starting bestRank, so an unmatched candidate still beats
        // having none; of equal ranks the first stays.
        int rank = it == activeVariants.end() ? kNoVariantRank : static_cast<int>(it - activeVariants.begin());
        if (rank < bestRank) {
            bestRank = rank;
            best = &candidate;
        }
    }
    if (!best) return name;
    if (bestRank == kNoVariantRank) Warning("Ambigious asset bundle variant chosen because there was no matching active variant: " + *best);
    return *best;
}

// Three answers: an error, null for keep waiting, or the bundle. Dependencies are tried in list
// order, so a later one's error shows only once those before it are loaded.
Result<LoadedBundle*> BundleHub::GetLoadedAssetBundle(const std::string& name) {
    if (auto e = downloadErrors.find(name); e != downloadErrors.end()) return prelude::Error{name, "", e->second};
    auto it = loadedBundles.find(name);
    if (it == loadedBundles.end()) return nullptr;
    auto deps = dependencies.find(name);
    if (deps == dependencies.end()) return &it->second;
    for (auto& d : deps->second) {
        if (auto e = downloadErrors.find(d); e != downloadErrors.end()) return prelude::Error{d, "needed by " + name, e->second};
        if (!loadedBundles.count(d)) return nullptr;
    }
    return &it->second;
}

std::string BundleHub::StartBundleLoad(const std::string& assetBundleName, const std::string& what) {
    Info(fmt::format("Loading {0} from {1} bundle", what, assetBundleName));
    // The chosen variant is the key in the maps, so the operation must wait under the returned
    // name and not the requested one.
    std::string name = manifest ? RemapVariantName(assetBundleName) : assetBundleName;
    LoadAssetBundle(name, false);
    return name;
}

std::shared_ptr<BundleAssetLoadOperation> BundleHub::LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                                                                    std::optional<AssetType> type) {
    auto op = std::make_shared<BundleAssetLoadOperation>(StartBundleLoad(assetBundleName, assetName), assetName, type);
    operations.push_back(op);
    return op;
}

std::shared_ptr<BundleSceneLoadOperation> BundleHub::LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName, bool isAdditive) {
    auto op = std::make_shared<BundleSceneLoadOperation>(StartBundleLoad(assetBundleName, levelName), levelName, isAdditive);
    operations.push_back(op);
    return op;
}

// Releases the bundle before its dependencies, since GetLoadedAssetBundle answers null once one of
// those is closed and the bundle's own count would stay. The name is taken as given: a bundle
// loaded as "ui.hd" is released under that name. After two loads of a bundle with one dependency,
// both counts are 2; the first unload leaves 1 and 1, the second closes both.
void BundleHub::UnloadAssetBundle(const std::string& assetBundleName) {
    const bool closed = UnloadAssetBundleInternal(assetBundleName);
    if (auto it = dependencies.find(assetBundleName); it != dependencies.end()) {
        auto deps = it->second;
        // The other holders of the bundle still release its dependencies through the record.
        if (closed) dependencies.erase(it);
        for (auto& d : deps) UnloadAssetBundleInternal(d);
    }
}

bool BundleHub::UnloadAssetBundleInternal(const std::string& name) {
    // A bundle that failed, is not loaded or lacks a dependency answers null here, and no count
    // changes.
    LoadedBundle* bundle = GetLoadedAssetBundle(name).value_or(nullptr);
    if (!bundle || --bundle->m_ReferencedCount > 0) return false;
    bundle->m_AssetBundle->Unload(false);
    loadedBundles.erase(name);
    Info(name + " has been unloaded successfully");
    return true;
}

// Downloads come first, so an operation can start in the same frame in which its last bundle
// arrives.
void BundleHub::Update() {
    for (auto it = downloads.begin(); it != downloads.end();) {
        auto& [name, request] = *it;
        if (!request.isDone()) {
            ++it;
            continue;
        }
        if (request.error()) downloadErrors[name] = fmt::format("Failed downloading bundle {0} from {1}: {2}", name, request.url(), *request.error());
        else if (!request.assetBundle()) downloadErrors[name] = fmt::format("{0} is not a valid asset bundle.", name);
        else loadedBundles[name] = LoadedBundle{request.assetBundle(), 1 + pendingReferences[name]};
        pendingReferences.erase(name);
        it = downloads.erase(it);
    }
    for (std::size_t i = 0; i < operations.size();) {
        auto op = operations[i];
        // op keeps the operation alive through its removal; the index then stays, because the next
        // one has moved into its place.
        if (!op->Update()) operations.erase(operations.begin() + static_cast<std::ptrdiff_t>(i));
        else ++i;
    }
}

}  // namespace prelude
