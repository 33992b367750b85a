#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/bundles/AssetType.h"
#include "engine/bundles/ZipArchive.h"
#include "engine/core/AsyncOperation.h"

namespace prelude {

// What a bundle may ask of memory. Every size is checked before anything is allocated for it, so
// a hostile archive (a lying header, a zip bomb) is refused instead of exhausting the device.
struct BundleBudget {
    static constexpr std::size_t kMaxAssets = 100'000;
    static constexpr std::uint64_t kMaxHeaderBytes = 16ull << 20;
    static constexpr std::uint64_t kMaxAssetBytes = 256ull << 20;
    // All the assets one bundle decodes, as their entries declare them: an asset that would take
    // the bundle past it is refused before it is inflated, and the bundle stays usable.
    static constexpr std::uint64_t kMaxDecodedBytes = 512ull << 20;
};

class AssetBundle;

// The asynchronous load of one asset: done on the frame after it was asked for; `asset()` is
// none when it failed.
class AssetBundleRequest {
public:
    AssetBundleRequest() : state_(std::make_shared<State>()) {}
    bool isDone() const { return state_->op.isDone(); }
    const std::shared_ptr<Resource>& asset() const { return state_->asset; }
    const AsyncOperation& operation() const { return state_->op; }
    AsyncOperation::Awaiter operator co_await() const { return state_->op.operator co_await(); }
    // Gives the load up at once: the request is done with no asset; a load still running never
    // delivers one, and one already delivered is destroyed for every holder (`IsDestroyed`).
    void Destroy();

private:
    friend class AssetBundle;
    struct State {
        AsyncOperation op;
        std::shared_ptr<Resource> asset;
        // A member, not a free coroutine: clang 14 cannot build those with fuzzing instrumentation.
        FrameTask Finish(std::shared_ptr<State> self, std::weak_ptr<AssetBundle> bundle, std::string assetName, std::optional<AssetType> type);
    };
    std::shared_ptr<State> state_;
};

// One asset bundle: a zip archive with a header entry (kHeaderEntry) listing its assets in order,
// each with its type and the entry that holds its bytes:
//   {"format": 1, "name": "ui.common",
//    "assets": [{"name": "ui_common_dialog", "type": "template", "entry": "assets/ui_common_dialog.json"}, ...]}
// Asset names are matched without regard to letter case and must be safe file names (a movie's
// is written to the disk). Each asset is read and decoded when it is first asked for and kept
// until the bundle is closed.
class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    static constexpr const char* kHeaderEntry = "bundle.json";
    static constexpr int kFormat = 1;

    struct AssetInfo {
        std::string name;
        AssetType type;
        std::string entry;
    };

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // None, with an error log naming the source and the fault, when it is not a bundle.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& file);
    static std::shared_ptr<AssetBundle> LoadFromMemory(std::vector<std::uint8_t> bytes, const std::string& origin);

    const std::string& name() const { return name_; }
    const std::string& origin() const { return origin_; }
    // In the order the header lists them.
    std::vector<std::string> GetAllAssetNames() const;
    const std::vector<AssetInfo>& assets() const { return assets_; }
    bool Contains(const std::string& assetName) const;
    const AssetInfo* Find(const std::string& assetName) const;

    // None (with a log line) when the bundle lacks it, it is of another type, it does not decode,
    // or the bundle was closed.
    std::shared_ptr<Resource> LoadAsset(const std::string& assetName, AssetType type);
    // Any type.
    std::shared_ptr<Resource> LoadAsset(const std::string& assetName);
    template <class R>
    std::shared_ptr<R> LoadAsset(const std::string& assetName, AssetType type) {
        return std::dynamic_pointer_cast<R>(LoadAsset(assetName, type));
    }
    AssetBundleRequest LoadAssetAsync(const std::string& assetName, AssetType type);
    AssetBundleRequest LoadAssetAsync(const std::string& assetName);

    // The raw bytes of an asset, within the budget.
    std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& assetName);

    // Closes the archive. With `unloadAllLoadedObjects`, the assets loaded from it are dropped by
    // the bundle and the templates among them are marked destroyed (`IsDestroyed`); without it,
    // whoever holds them keeps them intact.
    void Unload(bool unloadAllLoadedObjects);
    bool isUnloaded() const { return !archive_; }
    static bool IsDestroyed(const std::shared_ptr<Resource>& asset);

private:
    AssetBundle() = default;
    static std::shared_ptr<AssetBundle> Open(std::unique_ptr<ZipArchive> archive, const std::string& origin);
    Result<void> ReadHeader();
    // Counts the asset against the bundle's decode budget, once; fails when it would take the
    // bundle past it.
    Result<void> WithinDecodeBudget(const AssetInfo& info);
    std::shared_ptr<Resource> Load(const AssetInfo* info, const std::string& requested, std::optional<AssetType> type);
    AssetBundleRequest StartAsync(const std::string& assetName, std::optional<AssetType> type);

    std::unique_ptr<ZipArchive> archive_;
    std::string origin_;
    std::string name_;
    std::vector<AssetInfo> assets_;
    std::map<std::string, std::size_t> byLowerName_;
    std::map<std::size_t, std::shared_ptr<Resource>> loaded_;
    std::set<std::size_t> budgeted_;  // assets counted against the decode budget
    std::uint64_t decodedBytes_ = 0;
};

}  // namespace prelude
