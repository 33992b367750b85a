#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/prelude-bundle/ContentSource.h"
#include "framework/assets/AssetBundleHashData.h"

namespace prelude::bundletool {

inline constexpr const char* kBundleFolder = "bundle_1";
inline constexpr const char* kSnapshotName = "assetHashSnapshot";

struct BuildOptions {
    std::filesystem::path description;
    std::filesystem::path out;
    std::filesystem::path serverRoot;  // empty: <out>/server
    std::filesystem::path signingKey;  // empty: code modules are packed unsigned
    std::string platform = "android";
    std::function<void(const std::string&)> progress;  // one line per step
};

// Where a build put its results:
//   <out>/package/                                the package: the "files" folders, the streaming
//                                                 folder bundle_1/ (every bundle, the manifest
//                                                 bundle, assetHashSnapshot) and the shipped
//                                                 bundles as resources/GameAsset/bundle_1/<name>.bytes
//   <server>/<platform>/<version>/bundle_1/       the same bundles for the content server
//                                                 (<server> is <out>/server unless given), so
//                                                 several versions can share one tree
//   <server>/<platform>/bundle_1/                 a copy of the newest version's folder there,
//                                                 replaced when this build is that version
struct BuildResult {
    std::filesystem::path packageRoot;
    std::filesystem::path serverFolder;
    std::filesystem::path newestFolder;  // empty when the tree holds a newer version than this build's
    AssetBundleHashDataWrapper snapshot;
    // Every file and folder the build read: the descriptions, the assets, the "files" folders
    // with everything in them, the signing key. Content is up to date while none of them changed.
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path packageSnapshot() const { return packageRoot / "streaming" / kBundleFolder / kSnapshotName; }
};

// Why a build stopped: a mistake in the sources (a ContentMistake, naming the description and
// the line) or output that cannot be written (naming the file).
struct BuildError : Error {
    enum class Cause { Sources, Output };
    BuildError(Error error, Cause why) : Error(std::move(error)), cause(why) {}
    Cause cause;
};

// Builds everything a content description asks for. The same sources give the same bytes.
Result<BuildResult, BuildError> Build(const BuildOptions& options);

}  // namespace prelude::bundletool
