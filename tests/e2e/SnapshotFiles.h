#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/json/JsonWriter.h"

namespace prelude::test {

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The (name, hash) entries of an asset hash snapshot file, in order.
inline std::vector<std::pair<std::string, std::string>> SnapshotEntries(const std::filesystem::path& file) {
    std::vector<std::pair<std::string, std::string>> entries;
    Json snapshot = Json::parse(ReadAll(file));
    for (auto& e : snapshot["datas"]) entries.emplace_back(e["name"], e["hash"]);
    return entries;
}

}  // namespace prelude::test
