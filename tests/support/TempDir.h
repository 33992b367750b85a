#pragma once
#include <filesystem>
#include <string>

namespace prelude::test {

// A fresh folder under the system temp folder, removed with everything in it when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Writes a file below the folder, creating parent folders.
    std::filesystem::path Write(const std::string& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

// Path of a file in the source tree (for fixtures), from the PRELUDE_SOURCE_DIR the test runner sets.
std::filesystem::path SourcePath(const std::string& relative);

}  // namespace prelude::test
