/*
 * Serves bundles from a folder keyed by name and hash, fetching the ones it lacks. Download starts
 * a frame task that checks the key, and on a miss fetches the bytes and hands them to Store in a
 * background job. A hit and a fresh store then meet in Load, which opens the file from disk. The
 * task and the request share one State, whose operation completes last. Every path on disk comes
 * from Path, so the key check guards all of them.
 */
#include "engine/bundles/VersionedBundleCache.h"

#include <chrono>
#include <future>

#include <fmt/format.h>

#include "engine/bundles/BundleNames.h"
#include "engine/bundles/ContentFetch.h"
#include "engine/bundles/FileReplace.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/crypto/Crypto.h"

namespace prelude {

namespace {

bool IsHexDigest(const std::string& hash) {
    return hash.size() == 64 && hash.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string NotAKey(const std::string& bundle, const std::string& hash) {
    return fmt::format("'{}' with hash '{}' cannot be a cached file name", bundle, hash);
}

}  // namespace

// `self` and `cache` are taken by value, so the coroutine frame owns them: the task can go on
// after the caller has dropped the request and the cache object it was asked of.
FrameTask BundleDownloadRequest::State::Fetch(std::shared_ptr<State> self, VersionedBundleCache cache, std::string bundleName, std::string hash) {
    if (!VersionedBundleCache::IsKey(bundleName, hash)) {
        self->error = NotAKey(bundleName, hash);
        co_await WaitNextFrame{};
    } else if (!cache.IsCached(bundleName, hash)) {
        ContentFetch fetch = ContentFetch::Get(self->url);
        co_await fetch;
        if (fetch.error()) {
            self->error = *fetch.error();
        } else {
            // Hashing and the flushed write take milliseconds a megabyte: not the frame's. The
            // job reads this frame's locals; a task stopped meanwhile waits for it in the future's
            // destructor, declared after them.
            const std::string& body = fetch.text();
            auto storing = BackgroundJobs::Run([&cache, &bundleName, &hash, &body]() -> std::optional<std::string> {
                auto stored = cache.Store(bundleName, hash, {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()});
                if (stored) return std::nullopt;
                return stored.error().Text();
            });
            while (storing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) co_await WaitNextFrame{};
            self->error = storing.get();
        }
    } else {
        // Nothing needs waiting for on a hit, yet it gives up a frame, as the refused key does, so
        // neither completes in the frame that began it.
        co_await WaitNextFrame{};
    }
    if (!self->error) {
        self->bundle = cache.Load(bundleName, hash);
        if (!self->bundle) self->error = fmt::format("{} is not a valid asset bundle.", bundleName);
    }
    // Last, because whoever awaits `op` reads `error` and `bundle` as soon as it is done.
    self->op.Complete(self->error.value_or(""));
}

BundleDownloadRequest VersionedBundleCache::Download(const std::string& url, const std::string& bundle, const std::string& hash) {
    BundleDownloadRequest request;
    auto& s = request.state_;
    s->url = url;
    World::Current().scheduler().Start(s->Fetch(s, *this, bundle, hash), nullptr, "VersionedBundleCache " + bundle);
    return request;
}

bool VersionedBundleCache::IsKey(const std::string& bundle, const std::string& hash) { return IsSafeBundleName(bundle) && IsHexDigest(hash); }

std::filesystem::path VersionedBundleCache::Path(const std::string& bundle, const std::string& hash) const {
    // An empty path is the refusal: IsCached takes it as not cached and Store turns it into an
    // error, so an unchecked name is not joined to the root.
    if (!IsKey(bundle, hash)) return {};
    return root_ / bundle / hash;
}

bool VersionedBundleCache::IsCached(const std::string& bundle, const std::string& hash) const {
    auto path = Path(bundle, hash);
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

Result<void> VersionedBundleCache::Store(const std::string& bundle, const std::string& hash, std::span<const std::uint8_t> bytes) {
    auto path = Path(bundle, hash);
    if (path.empty()) return Error{root_.string(), "", NotAKey(bundle, hash)};
    // Checked before anything is written, which is what lets IsCached and Load go by the file's
    // name without hashing it again.
    if (Sha256Hex(bytes) != hash) return Error{path.string(), "", fmt::format("the bytes of '{}' do not have the hash {}", bundle, hash)};
    try {
        ReplaceFile(path, bytes);
    } catch (const std::exception& e) {
        return Error{path.string(), "", e.what()};
    }
    // Comes after the replacement, so a failed store leaves the earlier version where it was. An
    // old file that cannot be removed does not make Store fail.
    std::error_code ec;
    for (auto& old : std::filesystem::directory_iterator(path.parent_path(), ec))
        if (old.path().filename() != hash) std::filesystem::remove(old.path(), ec);
    return {};
}

std::shared_ptr<AssetBundle> VersionedBundleCache::Load(const std::string& bundle, const std::string& hash) const {
    if (!IsCached(bundle, hash)) {
        Log::Error(fmt::format("Bundle '{}' version {} is not cached", bundle, hash));
        return nullptr;
    }
    return AssetBundle::LoadFromFile(Path(bundle, hash));
}

}  // namespace prelude
