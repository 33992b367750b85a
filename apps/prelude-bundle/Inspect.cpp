/*
 * Prints the contents of a bundle or a snapshot, and what has to be downloaded between two
 * snapshots, as aligned text or as one line of JSON. The three entry points load their input
 * first; if that fails they explain it on `err`, return false and write nothing to `out`. The
 * snapshot functions share ReadSnapshot for loading and BundleSizes for their JSON lists.
 */
#include "apps/prelude-bundle/Inspect.h"

#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/bundles/AssetBundle.h"
#include "engine/core/Log.h"
#include "framework/assets/AssetBundleHashData.h"

namespace prelude::bundletool {

namespace {

// Has already written the reason to `err` when it returns nothing, so callers just return false.
std::optional<AssetBundleHashDataWrapper> ReadSnapshot(const std::filesystem::path& file, std::ostream& err) {
    auto text = ReadTextFile(file);
    if (!text) {
        err << file.string() << ": cannot be read\n";
        return std::nullopt;
    }
    try {
        return AssetBundleHashDataWrapper::Parse(*text);
    } catch (const JsonError& e) {
        err << file.string() << ": not an asset hash snapshot: " << e.what() << "\n";
        return std::nullopt;
    }
}

// Megabytes as the snapshot writes them: a float's shortest text, not its every binary digit.
double Megabytes(double size) { return std::stod(fmt::format("{}", static_cast<float>(size))); }

// The hash is optional because a comparison lists only names and sizes.
Json BundleSizes(const std::vector<AssetBundleHashData>& entries, bool withHash) {
    Json list = Json::array();
    for (auto& e : entries) {
        Json entry = {{"name", e.name}};
        if (withHash) entry["hash"] = e.hash;
        entry["fileSize"] = Megabytes(e.fileSize);
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

bool InspectBundle(const std::filesystem::path& file, InspectFormat format, std::ostream& out, std::ostream& err) {
    auto bundle = AssetBundle::LoadFromFile(file);
    if (!bundle) {
        // The loader's result carries no reason here, so the last captured log line stands in for
        // it, with a general message when nothing was captured.
        auto lines = Log::Captured();
        err << (lines.empty() ? file.string() + ": not an asset bundle" : lines.back().text) << "\n";
        return false;
    }
    if (format == InspectFormat::Json) {
        Json assets = Json::array();
        for (auto& a : bundle->assets()) assets.push_back({{"type", AssetTypeName(a.type)}, {"name", a.name}});
        out << Json{{"bundle", bundle->name()}, {"assets", std::move(assets)}}.dump() << "\n";
        return true;
    }
    out << fmt::format("bundle {} ({} assets)\n", bundle->name(), bundle->assets().size());
    for (auto& a : bundle->assets()) out << fmt::format("  {:<9} {}\n", AssetTypeName(a.type), a.name);
    return true;
}

bool InspectSnapshot(const std::filesystem::path& file, InspectFormat format, std::ostream& out, std::ostream& err) {
    auto snapshot = ReadSnapshot(file, err);
    if (!snapshot) return false;
    // The total is summed from the stored sizes and shortened only when printed, so rounding does
    // not add up across entries.
    double total = TotalFileSize(snapshot->datas);
    if (format == InspectFormat::Json) {
        out << Json{{"version", snapshot->version}, {"totalSize", Megabytes(total)}, {"bundles", BundleSizes(snapshot->datas, true)}}.dump()
            << "\n";
        return true;
    }
    out << fmt::format("version {} ({} bundles, {:.2f} MB)\n", snapshot->version, snapshot->datas.size(), total);
    for (auto& e : snapshot->datas) out << fmt::format("  {:<32} {} {:>8.3f} MB\n", e.name, e.hash, e.fileSize);
    return true;
}

bool DiffSnapshots(const std::filesystem::path& from, const std::filesystem::path& to, InspectFormat format, std::ostream& out,
                   std::ostream& err) {
    // Both files are read before either is tested, so two bad snapshots give two messages in one
    // run.
    auto a = ReadSnapshot(from, err), b = ReadSnapshot(to, err);
    if (!a || !b) return false;
    // The callback answers null for every name, so it brings no bundle data of its own into the
    // comparison. The order of arguments matters: the first snapshot is the starting point, the
    // second the goal.
    auto changed = ChangedBundles(*a, *b, [](const std::string&) { return nullptr; });
    double total = TotalFileSize(changed);
    if (format == InspectFormat::Json) {
        out << Json{{"from", a->version}, {"to", b->version}, {"downloadSize", Megabytes(total)}, {"bundles", BundleSizes(changed, false)}}
                   .dump()
            << "\n";
        return true;
    }
    out << fmt::format("version {} -> {}: {} bundles to download, {:.2f} MB\n", a->version, b->version, changed.size(), total);
    for (auto& e : changed) out << fmt::format("  {:<32} {:>8.3f} MB\n", e.name, e.fileSize);
    return true;
}

}  // namespace prelude::bundletool
