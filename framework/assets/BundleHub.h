#pragma once
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/VersionedBundleCache.h"
#include "engine/core/Component.h"
#include "engine/core/FrameTask.h"

namespace prelude {

// Something the bundle manager advances every frame until `Update` answers false; a frame task
// waits for it with `co_await op->Until()`.
class BundleLoadOperation : public std::enable_shared_from_this<BundleLoadOperation> {
public:
    virtual ~BundleLoadOperation() = default;
    virtual bool Update() = 0;
    virtual bool IsDone() = 0;
    FrameTask Until();
};

// Waits until its bundle and the bundle's dependencies are loaded, then starts its request; a
// download error of any of them ends it (logged) without one.
class BundleRequestOperation : public BundleLoadOperation {
public:
    bool Update() override;
    bool IsDone() override;
    // The download error, or the request's own.
    std::string error() const;

protected:
    explicit BundleRequestOperation(std::string bundleName) : m_AssetBundleName(std::move(bundleName)) {}
    virtual const AsyncOperation* Started() const = 0;
    virtual void Start(AssetBundle& bundle) = 0;

    std::string m_AssetBundleName;
    std::string m_DownloadingError;
};

class BundleAssetLoadOperation : public BundleRequestOperation {
public:
    BundleAssetLoadOperation(std::string bundleName, std::string assetName, std::optional<AssetType> type)
        : BundleRequestOperation(std::move(bundleName)), m_AssetName(std::move(assetName)), m_Type(type) {}
    std::shared_ptr<Resource> GetAsset() const;
    template <class R>
    std::shared_ptr<R> GetAsset() const {
        return std::dynamic_pointer_cast<R>(GetAsset());
    }

protected:
    const AsyncOperation* Started() const override { return m_Request ? &m_Request->operation() : nullptr; }
    void Start(AssetBundle& bundle) override;

    std::string m_AssetName;
    std::optional<AssetType> m_Type;
    std::optional<AssetBundleRequest> m_Request;
};

// Loads a scene of a scene bundle, replacing the loaded scenes or beside them.
class BundleSceneLoadOperation : public BundleRequestOperation {
public:
    BundleSceneLoadOperation(std::string bundleName, std::string levelName, bool isAdditive)
        : BundleRequestOperation(std::move(bundleName)), m_LevelName(std::move(levelName)), m_IsAdditive(isAdditive) {}

protected:
    const AsyncOperation* Started() const override { return m_Request ? &*m_Request : nullptr; }
    void Start(AssetBundle& bundle) override;

    std::string m_LevelName;
    bool m_IsAdditive;
    std::optional<AsyncOperation> m_Request;
};

class BundleManifestLoadOperation : public BundleAssetLoadOperation {
public:
    using BundleAssetLoadOperation::BundleAssetLoadOperation;
    bool Update() override;
};

struct LoadedBundle {
    std::shared_ptr<AssetBundle> m_AssetBundle;
    int m_ReferencedCount = 1;
};

// Holds the manifest of the installed resource version and loads bundles by reference count:
// the manifest bundle from the installed file, every other bundle from the content server at
// `baseDownloadingURL` through the versioned cache (keyed by the manifest's hash). Progress is
// made once per frame by the component that `Initialize` creates.
class BundleHub : public Component {
public:
    enum class LogMode { All = 0, JustErrors = 1 };

    static LogMode logMode;
    static std::string baseDownloadingURL;
    static std::vector<std::string> activeVariants;
    static std::shared_ptr<BundleManifest> manifest;
    static std::map<std::string, LoadedBundle> loadedBundles;
    static std::map<std::string, BundleDownloadRequest> downloads;
    static std::map<std::string, std::string> downloadErrors;
    static std::vector<std::shared_ptr<BundleLoadOperation>> operations;
    static std::map<std::string, std::vector<std::string>> dependencies;
    static std::map<std::string, int> pendingReferences;  // requests made while a download runs

    // Opens the manifest bundle `manifestBundleName` from the installed file and loads its
    // manifest. When that file is missing or unreadable the operation finishes at once with the
    // error (logged), so a waiting patch flow can offer its retry instead of waiting for ever.
    static std::shared_ptr<BundleManifestLoadOperation> Initialize(const std::string& manifestBundleName);
    static std::shared_ptr<BundleAssetLoadOperation> LoadAssetAsync(const std::string& assetBundleName, const std::string& assetName,
                                                                    std::optional<AssetType> type = std::nullopt);
    static std::shared_ptr<BundleSceneLoadOperation> LoadLevelAsync(const std::string& assetBundleName, const std::string& levelName, bool isAdditive);
    static void UnloadAssetBundle(const std::string& assetBundleName);
    // The bundle once it and every dependency are loaded; none while one of them is still missing.
    // Fails with the recorded download error of the bundle, or of a dependency (the error's file
    // is the bundle that failed, its place the one that needs it).
    static Result<LoadedBundle*> GetLoadedAssetBundle(const std::string& assetBundleName);

    // The cache that downloaded bundles are kept in: "BundleCache" in the persistent data folder.
    static VersionedBundleCache Cache();

    static constexpr int kNoVariantRank = INT_MAX - 1;

protected:
    void Update() override;

private:
    static void LoadAssetBundle(const std::string& name, bool isManifest);
    // Logs the load, then loads the bundle's chosen variant with its dependencies; its name.
    static std::string StartBundleLoad(const std::string& assetBundleName, const std::string& what);
    static void LoadAssetBundleInternal(const std::string& name, bool isManifest);
    static void LoadDependencies(const std::string& name);
    static std::string RemapVariantName(const std::string& name);
    // True when this release closed the bundle.
    static bool UnloadAssetBundleInternal(const std::string& name);
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
};

}  // namespace prelude
