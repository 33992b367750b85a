#pragma once
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/bundles/AssetBundleWriter.h"
#include "engine/bundles/BundleManifest.h"
#include "framework/assets/BundleHub.h"
#include "tests/apps/ContentFixture.h"
#include "tests/harness/Harness.h"

namespace prelude::test {

inline HarnessOptions PackageAt(const std::filesystem::path& package) {
    HarnessOptions options;
    options.packagePath = package;
    return options;
}

// The manifest bundle in this bundle folder as a damaged install or a hostile server leaves it:
// these bytes as its manifest.
inline void InstallManifest(const std::filesystem::path& bundleFolder, const std::string& text) {
    AssetBundleWriter writer("bundle_1");
    std::filesystem::create_directories(bundleFolder);
    auto added = writer.Add(BundleManifest::kAssetName, AssetType::Manifest, {text.begin(), text.end()});
    auto written = added ? writer.Write(bundleFolder / "bundle_1") : added;
    if (!written) throw std::runtime_error(written.error().Text());
}

// Content built by the content tool, and a world running the package it made. `Install` copies
// the streaming bundles into the data folder as the first run does; `LoadManifest` gives the
// bundle manager the manifest without running its frames; `InstallManifest` writes a manifest
// bundle of any text into the data folder.
struct BuiltContent {
    ContentFolder content;
    bundletool::BuildResult built = content.Build("out");
    Harness h{PackageAt(built.packageRoot)};

    std::filesystem::path Installed(const std::string& bundle) const { return h.dataPath() / "bundle_1" / bundle; }

    void Install() const {
        std::filesystem::create_directories(h.dataPath() / "bundle_1");
        for (auto& e : std::filesystem::directory_iterator(built.packageRoot / "streaming/bundle_1"))
            std::filesystem::copy_file(e.path(), h.dataPath() / "bundle_1" / e.path().filename(), std::filesystem::copy_options::overwrite_existing);
    }

    void InstallManifest(const std::string& text) const { prelude::test::InstallManifest(h.dataPath() / "bundle_1", text); }

    void LoadManifest() const {
        auto bundle = AssetBundle::LoadFromFile(built.serverFolder / "bundle_1");
        BundleHub::manifest = bundle->LoadAsset<BundleManifest>(BundleManifest::kAssetName, AssetType::Manifest);
    }
};

// Whether a captured log line of this level holds the fragment.
inline bool LoggedLine(std::string_view fragment, LogLevel level) {
    for (auto& line : Log::Captured())
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace prelude::test
