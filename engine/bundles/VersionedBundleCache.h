#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "engine/bundles/AssetBundle.h"

namespace prelude {

// Downloaded bundles kept by name and hash (<root>/<name>/<hash>), so that a bundle whose hash
// has not changed is never fetched again. The hash is the lower-case hex SHA-256 of the file,
// and a file is only stored when its bytes have that hash.
class VersionedBundleCache {
public:
    explicit VersionedBundleCache(std::filesystem::path root) : root_(std::move(root)) {}

    const std::filesystem::path& root() const { return root_; }
    bool IsCached(const std::string& bundle, const std::string& hash) const;
    // False (with `error`) for an unsafe name or hash, bytes of another hash, or a failed write.
    // Older versions of the bundle are removed once the new one is in place.
    bool Store(const std::string& bundle, const std::string& hash, std::span<const std::uint8_t> bytes, std::string& error);
    // None (logged) when it is not cached or does not open.
    std::shared_ptr<AssetBundle> Load(const std::string& bundle, const std::string& hash) const;

private:
    std::filesystem::path Path(const std::string& bundle, const std::string& hash) const;
    std::filesystem::path root_;
};

}  // namespace prelude
