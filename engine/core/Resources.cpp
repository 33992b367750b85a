#include "engine/core/Resources.h"

#include <fstream>
#include <sstream>

#include "engine/core/World.h"

namespace prelude {

std::optional<std::string> ReadTextFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::shared_ptr<TextAsset> TextAsset::FromFile(const std::filesystem::path& file) {
    auto text = ReadTextFile(file);
    if (!text) return nullptr;
    auto asset = std::make_shared<TextAsset>();
    asset->text = std::move(*text);
    return asset;
}

bool Resources::SafePath(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    for (auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return true;
}

std::optional<std::filesystem::path> Resources::Locate(const std::string& path, const std::vector<std::string>& extensions) const {
    if (root_.empty() || !SafePath(path)) return std::nullopt;
    for (auto& ext : extensions) {
        auto file = root_ / (path + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

void Resources::Release(const std::string& path) {
    std::erase_if(cache_, [&](auto& entry) { return entry.first.second == path; });
}

void Resources::UnloadUnused() {
    std::erase_if(cache_, [](auto& entry) { return entry.second.use_count() == 1; });
}

Resources& CurrentResources() { return World::Current().resources(); }

}  // namespace prelude
