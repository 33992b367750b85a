/*
 * Turns a package's package.json into a PackageInfo, or into an Error that carries the file's
 * path. ReadPackageInfo resolves the file inside the package, reads it and parses it; Check then
 * takes the members out in turn and stops at the first problem. Problems travel back as return
 * values, and a parse exception is turned into one on the way.
 */
#include "apps/prelude/PackageInfo.h"

#include "engine/core/PackagePath.h"
#include "engine/core/RegularFile.h"
#include "engine/json/JsonWriter.h"

namespace prelude {
namespace {

// The budget may be raised up to this (in MiB); beyond it a package could ask for all memory.
constexpr std::size_t kMaxImageBudgetMiB = 4096;

// A member, when it is there, must be a string; the problem names it.
std::optional<std::string> ReadString(const Json& json, const char* name, std::string& out) {
    // No value means no problem, so an absent member passes too and leaves `out` at the default it
    // came with.
    auto it = json.find(name);
    if (it == json.end()) return std::nullopt;
    if (!it->is_string()) return std::string("\"") + name + "\" must be a string, found " + JsonExcerpt(*it);
    out = it->get<std::string>();
    return std::nullopt;
}

Result<PackageInfo> Check(const Json& json, const std::filesystem::path& package, const std::string& file) {
    if (!json.is_object()) return Error{file, "", "must be a JSON object"};
    PackageInfo info;
    for (auto [name, out] : {std::pair{"productName", &info.productName}, {"version", &info.version}, {"bootScene", &info.bootScene}})
        if (auto problem = ReadString(json, name, *out)) return Error{file, "", *problem};
    // The boot scene has no default, so an absent member and an empty string both end here.
    if (info.bootScene.empty()) return Error{file, "", "\"bootScene\" is missing"};
    // A boot scene "main" is looked up as scenes/main.json within the package.
    if (auto scene = ResolveInPackage(package, "scenes/" + info.bootScene + ".json"); !scene) return Error{file, "\"bootScene\"", scene.error().Text()};
    if (auto it = json.find("decodedImageBudgetMB"); it != json.end()) {
        auto mib = WholeNumber<std::size_t>(*it);
        if (!mib || *mib < 1 || *mib > kMaxImageBudgetMiB)
            return Error{file, "", "\"decodedImageBudgetMB\" must be a whole number from 1 to " + std::to_string(kMaxImageBudgetMiB) + ", found " + JsonExcerpt(*it)};
        // The shift turns MiB into bytes: 64 becomes 67108864.
        info.decodedImageBudget = *mib << 20;
    }
    return info;
}

}  // namespace

Result<PackageInfo> ReadPackageInfo(const std::filesystem::path& package) {
    auto file = ResolveInPackage(package, "package.json");
    if (!file) return file.error();
    auto text = ReadRegularFile(*file, kMaxDocumentBytes);
    if (!text) return Error{file->string(), "", text.error().reason + " (is --package a game package?)"};
    try {
        return Check(ParseOrderedJson(*text), package, file->string());
    } catch (const JsonParseError& e) {
        return Error{file->string(), "", e.what()};
    }
}

}  // namespace prelude
