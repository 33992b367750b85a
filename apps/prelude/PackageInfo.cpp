#include "apps/prelude/PackageInfo.h"

#include "engine/core/PackagePath.h"
#include "engine/core/Resources.h"

namespace prelude {
namespace {

// The budget may be raised up to this (in MiB); beyond it a package could ask for all memory.
constexpr std::size_t kMaxImageBudgetMiB = 4096;

bool ReadString(const Json& json, const char* name, std::string& out, std::string& problem) {
    auto it = json.find(name);
    if (it == json.end()) return true;
    if (!it->is_string()) {
        problem = std::string("\"") + name + "\" must be a string, found " + JsonExcerpt(*it);
        return false;
    }
    out = it->get<std::string>();
    return true;
}

std::string Check(const Json& json, const std::filesystem::path& package, PackageInfo& info) {
    if (!json.is_object()) return "must be a JSON object";
    std::string problem;
    if (!ReadString(json, "productName", info.productName, problem) || !ReadString(json, "version", info.version, problem) ||
        !ReadString(json, "bootScene", info.bootScene, problem))
        return problem;
    if (info.bootScene.empty()) return "\"bootScene\" is missing";
    if (auto scene = ResolveInPackage(package, "scenes/" + info.bootScene + ".json"); !scene) return "\"bootScene\": " + scene.error().Text();
    if (auto it = json.find("decodedImageBudgetMB"); it != json.end()) {
        auto mib = WholeNumber<std::size_t>(*it);
        if (!mib || *mib < 1 || *mib > kMaxImageBudgetMiB)
            return "\"decodedImageBudgetMB\" must be a whole number from 1 to " + std::to_string(kMaxImageBudgetMiB) + ", found " + JsonExcerpt(*it);
        info.decodedImageBudget = *mib << 20;
    }
    return {};
}

}  // namespace

std::optional<PackageInfo> ReadPackageInfo(const std::filesystem::path& package, std::string& error) {
    auto file = ResolveInPackage(package, "package.json");
    if (!file) {
        error = file.error().Text();
        return std::nullopt;
    }
    auto text = ReadTextFile(*file);
    if (!text) {
        error = "cannot read " + file->string() + " (is --package a game package?)";
        return std::nullopt;
    }
    PackageInfo info;
    try {
        error = Check(ParseOrderedJson(*text, file->string()), package, info);
        if (!error.empty()) error = file->string() + ": " + error;
    } catch (const JsonParseError& e) {
        error = e.what();
    }
    if (!error.empty()) return std::nullopt;
    return info;
}

}  // namespace prelude
