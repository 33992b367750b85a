#pragma once
#include <optional>
#include <string>

namespace prelude {

// Paths of the game's JSON data, and reading a JSON text that may be stored compressed.
class TFileHelper {
public:
    static constexpr const char* resourcesPath = "Assets/Resources";

    static std::string GetPathInServerJsonData(const std::string& pathInResources);
    static std::string GetPathInProject(const std::string& pathInResources);
    static std::string ConvertPathToResources(const std::string& pathInProject);
    static void PrepareDirectory(const std::string& path, bool isFilePath);
    // The JSON text of a built-in text resource, stored as text or compressed; none when missing.
    static std::optional<std::string> LoadJsonString(const std::string& pathInResources);
};

}  // namespace prelude
