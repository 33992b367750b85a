/*
 * Helpers for the bundle tests that turn text into bytes, move whole files between disk and
 * memory, and search the captured log.
 */
#pragma once
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/bundles/AssetBundleWriter.h"
#include "engine/bundles/ZipWriter.h"
#include "tests/harness/Harness.h"

namespace prelude::test {

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A file that cannot be opened gives an empty vector, not an error, so a caller sees the failure
// only in what it does with the bytes.
inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held before.
inline void WriteAll(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Whether a captured log line of this level holds the fragment.
inline bool Logged(std::string_view fragment, LogLevel level = LogLevel::Error) {
    // Level and fragment must match on the same line; a fragment logged at another level does not
    // count.
    for (auto& line : Log::Captured())
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

// A minimal valid template document.
inline std::string TemplateText(const std::string& rootName) { return R"({"name": ")" + rootName + R"(", "components": []})"; }

}  // namespace prelude::test
