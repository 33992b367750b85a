#pragma once
#include <string>
#include <vector>

#include "framework/data/Singleton.h"

namespace prelude {

// Copies the movies kept in movie bundles out into plain files that a video player can open.
class MovieAssetBundleManager : public SingletonN<MovieAssetBundleManager> {
public:
    static constexpr const char* bundleCategoryName = "movie";
    static constexpr const char* movieExtension = "mp4";

    void CacheToStreamingAssets(const std::string& bundleVersion, const std::vector<std::string>& bundles, bool overWrite);
    // "<persistent data>/Movie/<folder>/<bundle>.<movie in lower case>.mp4"
    std::string GetCachedMoviePath(const std::string& bundleVersion, const std::string& bundleName, const std::string& movieName) const;
    std::string GetCachedMoviePath(const std::string& bundleVersion, const std::string& assetPath) const;
};

}  // namespace prelude
