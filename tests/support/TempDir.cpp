/*
 * Gives tests a scratch folder that lives as long as its object, and paths to fixtures in the
 * source tree.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace prelude::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "prelude-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temp folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& content) const {
    auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes here, so the file is complete on return.
    std::ofstream(file, std::ios::binary) << content;
    return file;
}

std::filesystem::path SourcePath(const std::string& relative) {
    const char* root = std::getenv("PRELUDE_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / relative;
}

}  // namespace prelude::test
