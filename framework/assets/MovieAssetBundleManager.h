#pragma once
#include <future>
#include <string>
#include <vector>

#include "framework/data/Singleton.h"

namespace prelude {

// Copies the movies kept in movie bundles out into plain files that a video player can open.
class MovieAssetBundleManager : public SingletonN<MovieAssetBundleManager> {
public:
    static constexpr const char* bundleCategoryName = "movie";
    static constexpr const char* movieExtension = "mp4";

    // The movies are read from their bundles here and written (each beside its target, flushed and
    // renamed over it) on other threads: a movie is in place once IsCaching() answers false.
    void CacheToStreamingAssets(const std::string& bundleVersion, const std::vector<std::string>& bundles, bool overWrite);
    // Whether a movie is still being written.
    bool IsCaching();
    // Blocks until every movie is written (tools and tests; frame code polls IsCaching).
    void WaitForCaching();
    // "<persistent data>/Movie/<folder>/<bundle>.<movie in lower case>.mp4"
    std::string GetCachedMoviePath(const std::string& bundleVersion, const std::string& bundleName, const std::string& movieName) const;
    std::string GetCachedMoviePath(const std::string& bundleVersion, const std::string& assetPath) const;

private:
    std::vector<std::future<void>> writing_;
};

}  // namespace prelude
