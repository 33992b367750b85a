// The configure and build steps that make the package's build settings document, run on a
// small project of their own, as a release build would use them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/TempDir.h"

using prelude::test::SourcePath;
using prelude::test::TempDir;

namespace {

constexpr const char* kSecret = "s3cr3t-s3cr3t-s3cr3t-s3cr3t-0123";  // 32 printable characters

// The CMakeLists.txt pulls in the repository's own make_build_settings.cmake and demo settings
// through SourcePath, so the real step is tested, not a copy. `project(Settings NONE)` enables no
// language, so configuring looks for no compiler. `${CMAKE_BINARY_DIR}` is left for CMake to
// expand: with `-B build` the document lands in build/package/BuildSettings.json.
struct Project {
    TempDir dir;
    Project() {
        dir.Write("src/CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(Settings NONE)\ninclude(" +
                                            SourcePath("tools/make_build_settings.cmake").string() +
                                            ")\nprelude_build_settings(TARGET settings SOURCE " +
                                            SourcePath("content/demo/build_settings.json").string() +
                                            " OUTPUT ${CMAKE_BINARY_DIR}/package/BuildSettings.json)\n");
    }
    // Runs a shell command in the project folder under umask 000; answers its exit status.
    int Shell(const std::string& command) const {
        // The redirection covers the whole subshell, so log.txt holds both output streams of the
        // last command alone. Umask 000 masks no permission bits, so the mode a test sees is the
        // one the step itself asked for.
        std::string line = "cd '" + dir.path().string() + "' && (umask 000; " + command + ") > log.txt 2>&1";
        // This is the raw wait status, not the exit code: an exit with 1 comes back as 256 on
        // Linux. Compare it with 0 only.
        return std::system(line.c_str());
    }
    // A file that cannot be opened reads as an empty string.
    std::string Read(const std::string& relative) const {
        std::ifstream in(dir / relative);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Whether any file of the build folder holds the text.
    bool BuildFolderHolds(const std::string& text) const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "build")) {
            // The document is meant to hold the secret, so it is skipped by its name, at any
            // depth.
            if (!entry.is_regular_file() || entry.path().filename() == "BuildSettings.json") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string content{std::istreambuf_iterator<char>(in), {}};
            if (content.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

}  // namespace

TEST(BuildSettingsStep, SecretsFromTheEnvironmentOrAFileReachOnlyAnOwnerOnlyDocument) {
    struct Row {
        const char* name;
        std::string configure, build;  // shell words in front of cmake
    };
    // Both rows share this project, so the build folder is removed before each one; otherwise the
    // first row's cache would carry over into the second.
    Project p;
    p.dir.Write("release.json", std::string("{\"reportSigningSecret\": \"") + kSecret + "\"}");
    // `configure` is appended to the configure command and `build` is put before the build
    // command. The environment row therefore configures without the secret and gives it to the
    // build alone.
    std::vector<Row> rows = {
        {"environment", "", std::string("env PRELUDE_REPORT_SIGNING_SECRET=") + kSecret},
        {"file", "-DPRELUDE_BUILD_SETTINGS_FILE=" + (p.dir / "release.json").string(), ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(p.dir / "build");
        ASSERT_EQ(p.Shell("cmake -S src -B build -G Ninja " + row.configure), 0) << p.Read("log.txt");
        ASSERT_EQ(p.Shell(row.build + " cmake --build build"), 0) << p.Read("log.txt");
        EXPECT_NE(p.Read("build/package/BuildSettings.json").find(kSecret), std::string::npos);
        struct stat st {};
        ASSERT_EQ(stat((p.dir / "build/package/BuildSettings.json").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "owner-only, whatever the umask";
        EXPECT_FALSE(p.BuildFolderHolds(kSecret)) << "nor cached or kept elsewhere in the build folder";
        EXPECT_EQ(p.Read("log.txt").find(kSecret), std::string::npos) << "nor shown by the build";
    }
    // The build folder is still that of the last row, which named the file when configuring. This
    // build names nothing, so the file row has to stay last.
    ASSERT_EQ(p.Shell("cmake --build build"), 0);
    EXPECT_NE(p.Read("build/package/BuildSettings.json").find(kSecret), std::string::npos) << "the file stays named";
}

TEST(BuildSettingsStep, AValueGivenWithDashDIsRefusedAndNotCached) {
    Project p;
    EXPECT_NE(p.Shell(std::string("cmake -S src -B build -G Ninja -DPRELUDE_REPORT_SIGNING_SECRET=") + kSecret), 0);
    EXPECT_NE(p.Read("log.txt").find("PRELUDE_REPORT_SIGNING_SECRET cannot be given with -D"), std::string::npos) << p.Read("log.txt");
    // CMake enters a -D value in its cache before the project's script runs, so failing the
    // configure step does not by itself keep the value out of CMakeCache.txt.
    EXPECT_EQ(p.Read("build/CMakeCache.txt").find(kSecret), std::string::npos);
}
