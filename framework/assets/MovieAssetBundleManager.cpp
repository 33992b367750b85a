/*
 * Copies movies out of asset bundles into files under the persistent data folder.
 * CacheToStreamingAssets loads the bundles on the calling thread and gives each write to a
 * background job, whose future it keeps in `writing_`. IsCaching and WaitForCaching take finished
 * jobs off that list. The list has no lock, so these three methods belong on one thread. Writing
 * and looking up share GetCachedMoviePath, which keeps the names in step.
 */
#include "framework/assets/MovieAssetBundleManager.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "engine/bundles/BundleNames.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/FileWriter.h"

namespace prelude {

std::string MovieAssetBundleManager::GetCachedMoviePath(const std::string& bundleVersion, const std::string& bundleName, const std::string& movieName) const {
    auto relative = fmt::format("Movie/{0}/{1}.{2}.{3}", bundleVersion, bundleName, ToLowerAscii(movieName), movieExtension);
    return (World::Current().application().persistentDataPath / relative).string();
}

// Skips the first folder, takes the second as the bundle and the rest as the movie:
// "a/movie_op/Intro" with version 7 gives "Movie/7/movie_op.intro.mp4". With fewer than two
// slashes the whole path stands for the bundle and the movie name is empty.
std::string MovieAssetBundleManager::GetCachedMoviePath(const std::string& bundleVersion, const std::string& assetPath) const {
    auto first = assetPath.find('/');
    auto second = first == std::string::npos ? std::string::npos : assetPath.find('/', first + 1);
    if (second == std::string::npos) return GetCachedMoviePath(bundleVersion, assetPath, "");
    return GetCachedMoviePath(bundleVersion, assetPath.substr(first + 1, second - first - 1), assetPath.substr(second + 1));
}

void MovieAssetBundleManager::CacheToStreamingAssets(const std::string& bundleVersion, const std::vector<std::string>& bundles, bool overWrite) {
    for (auto& name : bundles) {
        if (name.find(bundleCategoryName) == std::string::npos) continue;
        auto bundle = AssetBundleCache::Instance()->LoadBundle(bundleVersion, name, false);
        if (!bundle) continue;
        for (auto& asset : bundle->GetAllAssetNames()) {
            auto movie = bundle->LoadAsset<TextAsset>(asset, AssetType::Bytes);
            if (!movie) continue;
            std::filesystem::path target = GetCachedMoviePath(bundleVersion, name, std::filesystem::path(asset).stem().string());
            std::error_code ec;
            // When the check itself fails, exists answers false, so the movie is written.
            if (std::filesystem::exists(target, ec) && !overWrite) continue;
            Log::Warning("Cache Streaming Movie: " + target.string());
            // Replaced whole, so a failed or interrupted write never leaves a cut movie under its
            // name. The bundle is closed below, so the job owns the movie's bytes.
            writing_.push_back(BackgroundJobs::Run([target, bytes = std::move(movie->text)] {
                // Nothing here calls get() on the job's future, so an error has to be logged
                // inside the job; the job still counts as finished.
                try {
                    FileWriter().Replace(target.string(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
                } catch (const std::system_error& e) {
                    Log::Error(fmt::format("movie {} not cached: {}", target.string(), e.what()));
                }
            }));
        }
        bundle->Unload(true);
    }
}

bool MovieAssetBundleManager::IsCaching() {
    // A wait of zero seconds only asks for the state, so this never blocks a frame.
    std::erase_if(writing_, [](std::future<void>& job) { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return !writing_.empty();
}

void MovieAssetBundleManager::WaitForCaching() {
    for (auto& job : writing_) job.wait();
    writing_.clear();
}

}  // namespace prelude
