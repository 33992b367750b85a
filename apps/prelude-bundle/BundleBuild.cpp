/*
 * Turns a content description into asset bundles, a manifest bundle, a hash snapshot and a package
 * folder. Build drives the work: for each bundle it reads, checks and packs the assets, writes the
 * result into the server folder and records hash and size from the written file. The manifest
 * comes after the last bundle because it holds their hashes, and the snapshot after the manifest
 * because it lists that bundle too. The package is filled last by copying from the server folder,
 * so both carry the same bytes. A helper that reports an error ends the build, and the error is
 * tagged as a source or an output problem.
 */
#include "apps/prelude-bundle/BundleBuild.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <fmt/format.h>

#include "apps/prelude-bundle/ModuleSigner.h"
#include "engine/base/Assert.h"
#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/AssetBundleWriter.h"
#include "engine/bundles/BundleNames.h"
#include "engine/bundles/BundleManifest.h"
#include "engine/crypto/Crypto.h"
#include "engine/image/Png.h"
#include "engine/audio/AudioClip.h"
#include "engine/json/Json.h"

namespace prelude::bundletool {

namespace fs = std::filesystem;

namespace {

BuildError InSources(const Error& mistake) { return {mistake, BuildError::Cause::Sources}; }
BuildError InOutput(const Error& failure) { return {failure, BuildError::Cause::Output}; }

// A mistake on the line that names the asset.
Error AssetMistake(const SourceAsset& asset, const std::string& reason) { return ContentMistake(asset.description, asset.line, reason); }

Result<std::vector<std::uint8_t>> ReadFile(const SourceAsset& asset) {
    std::error_code ec;
    // The size is asked before the file is opened, so an oversized asset is refused without
    // allocating a buffer for it.
    auto size = fs::file_size(asset.file, ec);
    if (ec) return AssetMistake(asset, fmt::format("'{}' cannot be read", asset.file.string()));
    if (size > BundleBudget::kMaxAssetBytes)
        return AssetMistake(asset, fmt::format("'{}' has {} bytes, more than the {} a bundle asset may have", asset.file.string(), size,
                                               BundleBudget::kMaxAssetBytes));
    std::ifstream in(asset.file, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // The read fails when fewer than `size` bytes arrive, so a file that shrank after it was
    // measured is an error and not an asset padded with zeros.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return AssetMistake(asset, fmt::format("'{}' cannot be read", asset.file.string()));
    return bytes;
}

// Asset keys ("bundle_1/<bundle>/<asset>") that a document's strings hold.
void CollectKeys(const Json& node, std::vector<std::string>& bundles) {
    if (node.is_string()) {
        const auto& s = node.get_ref<const std::string&>();
        std::string prefix = std::string(kBundleFolder) + "/";
        // Only strings that start with the folder prefix count; other text in the document is
        // passed over without complaint.
        if (s.rfind(prefix, 0) != 0) return;
        auto slash = s.find('/', prefix.size());
        // Exactly one slash may follow the prefix: "bundle_1/ui.common" and
        // "bundle_1/ui.common/a/b" are both ignored.
        if (slash == std::string::npos || s.find('/', slash + 1) != std::string::npos) return;
        // For "bundle_1/UI.Common/dialog" the prefix is 9 characters and the slash is at 18, so 9
        // characters are taken and "ui.common" is stored. Bundle names are lower case, so the
        // lookup in Check needs this form. Duplicates are kept here and dropped there.
        bundles.push_back(ToLowerAscii(s.substr(prefix.size(), slash - prefix.size())));
    } else if (node.is_structured()) {
        // Iterating an object yields its member values, so a member's own name is not looked at.
        for (auto& child : node) CollectKeys(child, bundles);
    }
}

// Checks what the client would refuse, so the mistake shows at build time with its line.
Result<void> Check(const ContentSource& source, const SourceAsset& asset, const std::vector<std::uint8_t>& bytes,
                   const std::set<std::string>& built, SourceBundle& bundle, std::vector<std::string>& dependencies) {
    // A code module has no type, so this must come before the switch that dereferences it.
    if (asset.isCode()) return {};
    auto fail = [&](const std::string& why) { return AssetMistake(asset, fmt::format("'{}' {}", fs::relative(asset.file, source.root).string(), why)); };
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (*asset.type) {
        case AssetType::Texture: {
            // The decoder's reason: unreadable, or a picture over the budget the client keeps.
            if (auto image = DecodePng(bytes); !image) return fail("is " + image.error().reason);
            break;
        }
        case AssetType::Audio: {
            if (auto clip = AudioClip::FromBytes(bytes, asset.name); !clip) return fail("is not a sound the client plays: " + clip.error().reason);
            break;
        }
        case AssetType::Json:
        case AssetType::Font:
        case AssetType::Material:
        case AssetType::Template:
        case AssetType::Scene: {
            Json json;
            try {
                json = ParseOrderedJson(text);
            } catch (const JsonError& e) {
                return fail(std::string("is not valid JSON: ") + e.what());
            }
            // Fonts, materials and plain JSON only have to parse; templates and scenes go on to
            // have their references collected.
            if (*asset.type != AssetType::Template && *asset.type != AssetType::Scene) break;
            std::vector<std::string> referenced;
            CollectKeys(json, referenced);
            for (auto& r : referenced) {
                if (!built.count(r)) return fail(fmt::format("refers to bundle '{}', which this build does not make", r));
                // The list starts with the declared dependencies, so a reference adds a bundle
                // only when it is neither declared nor found earlier. A bundle that refers to its
                // own assets does not depend on itself.
                if (r != bundle.name && std::find(dependencies.begin(), dependencies.end(), r) == dependencies.end()) dependencies.push_back(r);
            }
            break;
        }
        default:
            break;
    }
    return {};
}

Result<void> Copy(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // An error here needs no test of its own: without the folder copy_file fails too and puts its
    // reason in `ec`.
    fs::create_directories(to.parent_path(), ec);
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return Error{to.string(), "", ec.message()};
    return {};
}

Result<void> WriteText(const fs::path& file, const std::string& text) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // The text goes to a neighbouring name first, so a failed write leaves the earlier file
    // untouched.
    auto partial = file;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing here brings a write error to light; the stream's destructor would swallow it
        // and the rename would publish a cut file.
        if (!out.flush()) return Error{file.string(), "", "cannot be written"};
    }
    fs::rename(partial, file, ec);
    if (ec) return Error{file.string(), "", ec.message()};
    return {};
}

Result<void> CopyTree(const fs::path& from, const fs::path& to) {
    // The list is complete before the first copy, so files made by copying cannot join the walk.
    // Only regular files are collected, which means empty folders are not recreated.
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    if (ec) return Error{from.string(), "", ec.message()};
    // Directory order is up to the file system; sorting makes the copy order, and so the first
    // failure reported, repeatable.
    std::sort(files.begin(), files.end());
    for (auto& f : files)
        if (auto copied = Copy(f, to / fs::relative(f, from)); !copied) return copied;
    return {};
}

// Whether no other version folder beside this build's (named by a whole number) is newer.
bool IsNewestVersion(const fs::path& platformFolder, std::int64_t version) {
    std::error_code ec;
    for (auto& e : fs::directory_iterator(platformFolder, ec)) {
        const std::string name = e.path().filename().string();
        // Up to 18 digits always fit a 64-bit integer, whose maximum has 19, so stoll cannot
        // overflow. The check also skips the "bundle_1" copy that sits among the version folders.
        if (name.empty() || name.size() > 18 || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // An equal number is this build's own folder, so rebuilding the newest version still
        // counts as newest.
        if (std::stoll(name) > version) return false;
    }
    return true;
}

// Replaces `to` with a copy of `from`, made beside it first so that a failed copy leaves the
// previous tree in place.
Result<void> ReplaceTree(const fs::path& from, const fs::path& to) {
    auto partial = to;
    partial += ".partial";
    std::error_code ec;
    // Clears what an interrupted copy may have left, since stale files would otherwise be renamed
    // into the new tree.
    fs::remove_all(partial, ec);
    if (auto copied = CopyTree(from, partial); !copied) return copied;
    // A folder cannot be renamed over one that has content, so the old tree has to go first.
    fs::remove_all(to, ec);
    fs::rename(partial, to, ec);
    if (ec) return Error{to.string(), "", ec.message()};
    return {};
}

std::vector<fs::path> Inputs(const ContentSource& source, const BuildOptions& options) {
    std::vector<fs::path> inputs = source.descriptions;
    for (auto& bundle : source.bundles)
        for (auto& asset : bundle.assets) inputs.push_back(asset.file);
    // The folders themselves too: a file added to one changes the folder, not any file listed.
    for (auto& folder : source.fileFolders) {
        inputs.push_back(folder);
        for (auto& e : fs::recursive_directory_iterator(folder)) inputs.push_back(e.path());
    }
    if (!options.signingKey.empty()) inputs.push_back(fs::absolute(options.signingKey));
    std::sort(inputs.begin(), inputs.end());
    // unique drops only neighbouring duplicates, hence the sort. Duplicates arise when two assets
    // use one file or an asset also lies in a "files" folder.
    inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
    return inputs;
}

// Divides in double and narrows last: 1572864 bytes give 1.5.
float Megabytes(std::uintmax_t bytes) { return static_cast<float>(static_cast<double>(bytes) / (1024.0 * 1024.0)); }

}  // namespace

Result<BuildResult, BuildError> Build(const BuildOptions& options) {
    auto read = ContentSource::Read(options.description);
    if (!read) return InSources(read.error());
    ContentSource& source = *read;
    std::unique_ptr<ModuleSigner> signer;
    if (!options.signingKey.empty()) {
        auto loaded = ModuleSigner::Load(options.signingKey);
        // The key is loaded before any folder is cleared, so a bad key leaves the previous results
        // in place.
        if (!loaded) return InOutput(loaded.error());
        signer = std::move(*loaded);
    }
    BuildResult result;
    result.packageRoot = options.out / "package";
    // With version 12 and the defaults this is <out>/server/android/12/bundle_1.
    result.serverFolder = (options.serverRoot.empty() ? options.out / "server" : options.serverRoot) / options.platform / std::to_string(source.version) / kBundleFolder;
    std::error_code ec;
    // Both folders start empty, so a bundle dropped from the description does not survive from an
    // earlier build.
    fs::remove_all(result.packageRoot, ec);
    fs::remove_all(result.serverFolder, ec);
    fs::create_directories(result.serverFolder, ec);
    if (ec) return InOutput({result.serverFolder.string(), "", ec.message()});

    // All names are gathered before the loop, so an asset may refer to a bundle that is built
    // later.
    std::set<std::string> built;
    for (auto& b : source.bundles) built.insert(b.name);
    std::vector<BundleManifest::Entry> manifestEntries;
    std::vector<std::string> variants;
    result.snapshot.version = source.version;
    // The extra step is the manifest: three bundles show as [1/4] to [3/4] and the manifest as
    // [4/4].
    const std::size_t steps = source.bundles.size() + 1;
    // Reads the finished file back, so it may run only after that file is written.
    auto record = [&](const std::string& name) {
        auto file = result.serverFolder / name;
        result.snapshot.datas.push_back({name, Sha256FileHex(file), Megabytes(fs::file_size(file))});
    };
    for (std::size_t i = 0; i < source.bundles.size(); ++i) {
        auto& bundle = source.bundles[i];
        if (options.progress) options.progress(fmt::format("[{}/{}] {} ({} assets)", i + 1, steps, bundle.name, bundle.assets.size()));
        AssetBundleWriter writer(bundle.name);
        // A copy, which Check extends with the references it finds; the declared list in the
        // source stays as it was.
        std::vector<std::string> dependencies = bundle.dependencies;
        for (auto& asset : bundle.assets) {
            auto bytes = ReadFile(asset);
            if (!bytes) return InSources(bytes.error());
            if (auto checked = Check(source, asset, *bytes, built, bundle, dependencies); !checked) return InSources(checked.error());
            std::vector<std::uint8_t> signature;
            // Signing and checking both need the bytes, which the Add below moves away.
            if (asset.isCode() && signer) signature = signer->Sign(*bytes);
            if (auto added = writer.Add(asset.name, asset.isCode() ? AssetType::Bytes : *asset.type, std::move(*bytes)); !added)
                return InSources(AssetMistake(asset, added.error().Text()));
            // Empty for ordinary assets and for builds without a key. Otherwise module "m" gets a
            // second asset, "m.sig", in the same bundle.
            if (signature.empty()) continue;
            if (auto added = writer.Add(asset.name + ".sig", AssetType::Bytes, std::move(signature)); !added)
                return InSources(AssetMistake(asset, added.error().Text()));
        }
        if (auto written = writer.Write(result.serverFolder / bundle.name); !written) return InOutput(written.error());
        record(bundle.name);
        // back() is the entry that record has just appended, so these two lines must stay together
        // in this order.
        manifestEntries.push_back({bundle.name, result.snapshot.datas.back().hash, dependencies});
        if (bundle.hasVariants) variants.push_back(bundle.name);
    }

    if (options.progress) options.progress(fmt::format("[{}/{}] {} (manifest)", steps, steps, kBundleFolder));
    AssetBundleWriter manifestBundle(kBundleFolder);
    // Cycles can be judged only now, because the references found inside assets count as
    // dependencies along with the declared ones.
    if (auto cycle = BundleManifest::FindCycle(manifestEntries); !cycle.empty()) {
        auto first = std::find_if(source.bundles.begin(), source.bundles.end(), [&](const SourceBundle& b) { return b.name == cycle.front(); });
        return InSources(ContentMistake(first->file, first->line, fmt::format("bundles need each other in a cycle: {}", fmt::join(cycle, " -> "))));
    }
    auto manifestJson = BundleManifest::Create(manifestEntries, variants)->ToJson();
    // The manifest is the only asset of its bundle, under a fixed safe name: adding it cannot fail.
    auto added = manifestBundle.Add(BundleManifest::kAssetName, AssetType::Manifest, std::vector<std::uint8_t>(manifestJson.begin(), manifestJson.end()));
    PRELUDE_ASSERT(added, "the manifest's asset name is safe and alone in its bundle");
    if (auto written = manifestBundle.Write(result.serverFolder / kBundleFolder); !written) return InOutput(written.error());
    // Puts the manifest bundle itself into the snapshot, which therefore has to be written after
    // this.
    record(kBundleFolder);
    if (auto written = WriteText(result.serverFolder / kSnapshotName, result.snapshot.ToJson()); !written) return InOutput(written.error());
    // Two levels up from <platform>/<version>/bundle_1 is the platform folder.
    const fs::path platformFolder = result.serverFolder.parent_path().parent_path();
    // Rebuilding an older version leaves the newest copy alone, and newestFolder stays empty to
    // say so.
    if (IsNewestVersion(platformFolder, source.version)) {
        result.newestFolder = platformFolder / kBundleFolder;
        if (auto replaced = ReplaceTree(result.serverFolder, result.newestFolder); !replaced) return InOutput(replaced.error());
    }

    // Into the package: the "files" folders, the streaming copies and the shipped bundles.
    std::vector<std::pair<fs::path, fs::path>> copies;
    auto streaming = result.packageSnapshot().parent_path();
    for (auto& entry : result.snapshot.datas) copies.emplace_back(result.serverFolder / entry.name, streaming / entry.name);
    // The snapshot does not list itself, so it needs its own copy entry.
    copies.emplace_back(result.serverFolder / kSnapshotName, streaming / kSnapshotName);
    for (auto& bundle : source.bundles)
        if (bundle.shipped)
            copies.emplace_back(result.serverFolder / bundle.name, result.packageRoot / "resources" / "GameAsset" / kBundleFolder / (bundle.name + ".bytes"));
    // The "files" folders go in first; where one holds a file at the path of a built one, the
    // later copy overwrites it.
    for (auto& folder : source.fileFolders)
        if (auto copied = CopyTree(folder, result.packageRoot); !copied) return InOutput(copied.error());
    for (auto& [from, to] : copies)
        if (auto copied = Copy(from, to); !copied) return InOutput(copied.error());
    result.inputs = Inputs(source, options);
    return result;
}

}  // namespace prelude::bundletool
