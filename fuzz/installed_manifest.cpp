// Fuzz target for the installed manifest and every walk of its dependencies: any bytes as the
// manifest of the installed manifest bundle, loaded by the bundle manager, then each bundle it
// lists opened through the asset bundle cache from a data folder that holds a small bundle under
// every listed name. The manifest is refused, or every name in it is a safe file name and each
// walk lists listed bundles once, never the bundle itself, a bundle's own needs before it. Once
// the cache and the manager have closed their bundles, no descriptor is left open.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/bundles/AssetBundleWriter.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/bundles/BundleNames.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/assets/BundleHub.h"

namespace {

using namespace prelude;
namespace fs = std::filesystem;

// Bundles the data folder gets: enough to open real files, few enough to stay fast.
constexpr std::size_t kInstalledBundles = 64;

std::size_t OpenDescriptors() {
    auto fds = fs::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(fds), end(fds)));
}

void Write(const fs::path& file, const std::string& bundleName, const std::string& assetName, AssetType type, const std::string& bytes) {
    AssetBundleWriter writer(bundleName);
    if (!writer.Add(assetName, type, {bytes.begin(), bytes.end()}) || !writer.Write(file)) std::abort();
}

// Each listed bundle once, a bundle's direct needs before it, neither the bundle itself.
void CheckWalk(const BundleManifest& manifest, const std::string& bundle, const std::set<std::string>& listed) {
    std::map<std::string, std::size_t> position;
    auto all = manifest.GetAllDependencies(bundle);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!listed.count(all[i]) || all[i] == bundle || !position.emplace(all[i], i).second) std::abort();
    for (std::size_t i = 0; i < all.size(); ++i)
        for (auto& need : manifest.GetDirectDependencies(all[i]))
            if (!position.count(need) || position[need] >= i) std::abort();
}

void Run(const fs::path& data, const std::string& text) {
    WorldOptions options;
    options.persistentDataPath = data;
    World world(std::move(options));
    fs::create_directories(data / AssetBundleDownload::_downloadFolderRootName);
    Write(AssetBundleDownload::GetLocalath(AssetBundleDownload::_downloadFolderRootName), AssetBundleDownload::_downloadFolderRootName,
          BundleManifest::kAssetName, AssetType::Manifest, text);

    const std::size_t descriptors = OpenDescriptors();
    auto operation = BundleHub::Initialize(AssetBundleDownload::_downloadFolderRootName);
    world.RunUntil([&] { return operation->IsDone(); }, 10);
    world.Step();
    if (auto manifest = BundleHub::manifest) {
        auto names = manifest->GetAllAssetBundles();
        const std::set<std::string> listed(names.begin(), names.end());
        for (auto& name : names)
            if (!IsSafeBundleName(name)) std::abort();
        for (std::size_t i = 0; i < names.size() && i < kInstalledBundles; ++i)
            Write(AssetBundleDownload::GetLocalath(names[i]), names[i], "t", AssetType::Text, names[i]);
        for (auto& name : names) {
            CheckWalk(*manifest, name, listed);
            (void)AssetBundleCache::Instance()->LoadBundle("bundle_1", name, true);
        }
        AssetBundleCache::Instance()->ClearBundlesCache(true);
    }
    for (auto& [name, loaded] : BundleHub::loadedBundles) loaded.m_AssetBundle->Unload(true);
    BundleHub::loadedBundles.clear();
    if (OpenDescriptors() != descriptors) std::abort();
}

// A folder of its own for the run, removed when the process ends.
struct RunFolder {
    fs::path path;
    RunFolder() {
        Log::SetConsole(false);
        char folder[] = "/tmp/prelude-fuzz-manifest-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        path = folder;
    }
    ~RunFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const RunFolder folder;
    std::error_code ec;
    fs::remove_all(folder.path / "data", ec);
    Run(folder.path / "data", std::string(reinterpret_cast<const char*>(data), size));
    ResetStaticState();
    Log::ClearCapture();
    return 0;
}
