/*
 * Maps table paths between the resource tree, the project folder and the server data folder, and
 * reads JSON text resources that may be stored packed. The path functions only build strings;
 * PrepareDirectory creates folders, and LoadJsonString loads, unpacks where needed and releases
 * the resource within one call.
 */
#include "framework/assets/TFileHelper.h"

#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "engine/core/World.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {

std::string TFileHelper::GetPathInServerJsonData(const std::string& pathInResources) { return fmt::format("../{0}.json", pathInResources); }

std::string TFileHelper::GetPathInProject(const std::string& pathInResources) { return fmt::format("{0}/{1}.bytes", resourcesPath, pathInResources); }

std::string TFileHelper::ConvertPathToResources(const std::string& pathInProject) {
    // The root and its slash are skipped by length, 17 characters, without being compared:
    // "Assets/Resources/Data/Item.bytes" gives "Data/Item".
    std::size_t skip = std::strlen(resourcesPath) + 1;
    std::string rest = pathInProject.size() > skip ? pathInProject.substr(skip) : std::string();
    auto slash = rest.find_last_of('/');
    auto dot = rest.find_last_of('.');
    // A dot before the last slash belongs to a folder name, so "Data.v2/Item" stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) rest.erase(dot);
    return rest;
}

void TFileHelper::PrepareDirectory(const std::string& path, bool isFilePath) {
    std::filesystem::path folder = isFilePath ? std::filesystem::path(path).parent_path() : std::filesystem::path(path);
    if (!folder.empty() && !std::filesystem::exists(folder)) std::filesystem::create_directories(folder);
}

std::optional<std::string> TFileHelper::LoadJsonString(const std::string& pathInResources) {
    auto& resources = World::Current().resources();
    auto asset = resources.Load<TextAsset>(pathInResources);
    if (!asset) return std::nullopt;
    // A JSON text starts with its first value; anything else is the compressed form.
    auto first = asset->text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    bool plain = first != std::string::npos && (asset->text[first] == '{' || asset->text[first] == '[');
    std::string text = plain ? asset->text : TJsonHelper::ZipToJson(asset);
    // By now `text` is a separate string, so it outlives the release.
    resources.Release(pathInResources);
    return text;
}

}  // namespace prelude
