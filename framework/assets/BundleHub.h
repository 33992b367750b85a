#pragma once
#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

class BundleAssetLoadOperation : public BundleLoadOperation {
public:
    BundleAssetLoadOperation(std::string bundleName, std::string assetName, std::optional<AssetType> type)
        : m_AssetBundleName(std::move(bundleName)), m_AssetName(std::move(assetName)), m_Type(type) {}
    bool Update() override;
    bool IsDone() override;
    std::shared_ptr<Resource> GetAsset() const;
    template <class R>
    std::shared_ptr<R> GetAsset() const {
        return std::dynamic_pointer_cast<R>(GetAsset());
    }

protected:
    std::string m_AssetBundleName;
    std::string m_AssetName;
    std::optional<AssetType> m_Type;
    std::string m_DownloadingError;
    std::optional<AssetBundleRequest> m_Request;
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
    static void UnloadAssetBundle(const std::string& assetBundleName);
    static LoadedBundle* GetLoadedAssetBundle(const std::string& assetBundleName, std::string& error);

    // The cache that downloaded bundles are kept in: "BundleCache" in the persistent data folder.
    static VersionedBundleCache Cache();

    static constexpr int kNoVariantRank = INT_MAX - 1;

protected:
    void Update() override;

private:
    static void LoadAssetBundle(const std::string& name, bool isManifest);
    static bool LoadAssetBundleInternal(const std::string& name, bool isManifest);
    static void LoadDependencies(const std::string& name);
    static std::string RemapVariantName(const std::string& name);
    static void UnloadAssetBundleInternal(const std::string& name);
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
};

}  // namespace prelude
