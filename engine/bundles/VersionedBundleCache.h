#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/base/Result.h"
#include "engine/bundles/AssetBundle.h"

namespace prelude {

class VersionedBundleCache;

// A bundle fetched through the versioned cache: done with an error text, or with the bundle.
class BundleDownloadRequest {
public:
    bool isDone() const { return state_->op.isDone(); }
    const std::optional<std::string>& error() const { return state_->error; }
    const std::shared_ptr<AssetBundle>& assetBundle() const { return state_->bundle; }
    const std::string& url() const { return state_->url; }
    AsyncOperation::Awaiter operator co_await() const { return state_->op.operator co_await(); }

private:
    friend class VersionedBundleCache;
    struct State {
        std::string url;
        AsyncOperation op;
        std::optional<std::string> error;
        std::shared_ptr<AssetBundle> bundle;
        // A member, not a free coroutine: clang 14 cannot build those with fuzzing instrumentation.
        FrameTask Fetch(std::shared_ptr<State> self, VersionedBundleCache cache, std::string bundleName, std::string hash);
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Downloaded bundles kept by name and hash (<root>/<name>/<hash>), so that a bundle whose hash
// has not changed is never fetched again. The hash is the lower-case hex SHA-256 of the file,
// and a file is only stored when its bytes have that hash.
class VersionedBundleCache {
public:
    explicit VersionedBundleCache(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    // Whether a bundle name and hash can name a cached file: a safe bundle name and a lower-case
    // hex SHA-256. Anything else is refused before it is fetched or looked for.
    static bool IsKey(const std::string& bundle, const std::string& hash);
    bool IsCached(const std::string& bundle, const std::string& hash) const;
    // Fails for an unsafe name or hash, bytes of another hash, or a failed write; the error names
    // the file (the cache folder for a name that cannot be one). Older versions of the bundle are
    // removed once the new one is in place.
    Result<void> Store(const std::string& bundle, const std::string& hash, std::span<const std::uint8_t> bytes);
    // The bundle of this hash: from the cache when it is there, else fetched from `url`, checked
    // against the hash and stored (both in a background job the request waits for); a name or
    // hash that is not a key fails without a fetch. The address may be an http(s):// address, a
    // file:// address or a path.
    BundleDownloadRequest Download(const std::string& url, const std::string& bundle, const std::string& hash);
    // None (logged) when it is not cached or does not open.
    std::shared_ptr<AssetBundle> Load(const std::string& bundle, const std::string& hash) const;

private:
    std::filesystem::path Path(const std::string& bundle, const std::string& hash) const;
    std::filesystem::path root_;
};

}  // namespace prelude
