/*
 * Loads a file's bytes whole and parses a snapshot's JSON from them into name and hash pairs.
 */
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/json/JsonReader.h"

namespace prelude::test {

// A file that cannot be opened reads as an empty string, just like an empty one.
inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The (name, hash) entries of an asset hash snapshot file, in order.
inline std::vector<std::pair<std::string, std::string>> SnapshotEntries(const std::filesystem::path& file) {
    std::vector<std::pair<std::string, std::string>> entries;
    JsonValue snapshot = JsonValue::Parse(ReadAll(file), file.string());
    // A snapshot without "datas" gives an empty list; repeated names stay as separate entries.
    if (const JsonValue* datas = snapshot.Find("datas"))
        for (const JsonValue& e : datas->Elements()) entries.emplace_back(e.At("name").AsString(), e.At("hash").AsString());
    return entries;
}

}  // namespace prelude::test
