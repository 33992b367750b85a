// A program that hosts the framework and builds its content in its own CMake project, against the
// package every build installs: the components it asks for, the dependencies they find, and
// content that builds when, and only when, one of its inputs changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/embedding/OutOfTreeProject.h"
#include "tests/support/TempDir.h"

namespace prelude {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The fixture copied into a temp folder, so a test may change its content. The folder is a base,
// so it exists before the project that is given its path.
struct HostSource {
    test::TempDir source;
};
struct HostProject : HostSource, test::OutOfTreeProject {
    HostProject() : OutOfTreeProject(source.path()) {
        fs::copy(test::SourcePath("tests/embedding/tiny_host"), source.path(), fs::copy_options::recursive);
    }
    // Rewrites a content file; its time is after the last build's, which has ended.
    void Change(const std::string& file, const std::string& text) { source.Write(file, text); }
    bool UpToDate() const { return Has(output(), "no work to do"); }
    fs::path Snapshot() const { return build() / "tiny_content/package/streaming/bundle_1/assetHashSnapshot"; }
};

TEST(OutOfTreeHost, FindsTheFrameworkAndBuildsItsContentWhenAndOnlyWhenAnInputChanged) {
    HostProject project;
    ASSERT_TRUE(project.Configure()) << project.log();
    for (auto* target : {"Prelude::framework", "Prelude::toolkit", "Prelude::engine", "Prelude::prelude-bundle"})
        EXPECT_TRUE(Has(project.output(), std::string("defines ") + target)) << target << "\n" << project.output();
    ASSERT_TRUE(project.Build()) << project.log();
    ASSERT_TRUE(project.Run(test::Quoted((project.build() / "tiny_host").string()) + " " + test::Quoted(project.Snapshot().string())))
        << project.log();
    EXPECT_EQ(project.output(), "version 3, 2 bundles\n") << "the framework read the package its content build made";
    const std::string bundle = test::ReadText(project.build() / "tiny_content/server/android/3/bundle_1/text.greeting");
    ASSERT_FALSE(bundle.empty());

    ASSERT_TRUE(project.Build()) << project.log();
    EXPECT_TRUE(project.UpToDate()) << "a build with nothing changed runs nothing:\n" << project.output();

    // An asset, then a file added to a "files" folder: each builds the content again, nothing else.
    project.Change("content/greeting.txt", "hello again\n");
    ASSERT_TRUE(project.Build()) << project.log();
    EXPECT_TRUE(Has(project.output(), "Building content tiny")) << project.output();
    EXPECT_FALSE(Has(project.output(), "Linking")) << project.output();
    EXPECT_NE(test::ReadText(project.build() / "tiny_content/server/android/3/bundle_1/text.greeting"), bundle);
    ASSERT_TRUE(project.Build()) << project.log();
    EXPECT_TRUE(project.UpToDate()) << project.output();

    project.Change("content/files/extra.json", "{}");
    ASSERT_TRUE(project.Build()) << project.log();
    EXPECT_TRUE(Has(project.output(), "Building content tiny")) << project.output();
    EXPECT_TRUE(fs::exists(project.build() / "tiny_content/package/extra.json"));
    ASSERT_TRUE(project.Build()) << project.log();
    EXPECT_TRUE(project.UpToDate()) << project.output();
}

// The module component needs no host library: with SDL2 unavailable it is still found, and it
// defines no host target; a host component then reports the missing package instead of stopping.
TEST(OutOfTreeHost, ComponentsFindOnlyWhatTheyNeedAndAMissingOneIsReportedNotFatal) {
    const std::string noSdl = " -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON";
    const struct {
        std::string arguments;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    } rows[] = {
        {"-DTINY_COMPONENTS=module" + noSdl,
         {"Prelude found", "defines Prelude::module", "defines Prelude::prelude-bundle"},
         {"defines Prelude::engine", "defines Prelude::tween", "defines Prelude::toolkit", "defines Prelude::framework"}},
        {"-DTINY_COMPONENTS=tween" + noSdl, {"Prelude found", "defines Prelude::tween"}, {"defines Prelude::engine"}},
        {"-DTINY_COMPONENTS=framework" + noSdl,
         {"Prelude not found: Prelude could not be found because dependency SDL2 could not be found."},
         {"defines Prelude::"}},
        {"-DTINY_COMPONENTS=physics",
         {"Prelude not found: Prelude has no component physics; its components are module, engine, tween, toolkit, framework"},
         {"defines Prelude::"}},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        HostProject project;
        ASSERT_TRUE(project.Configure(row.arguments)) << "a component that is not found is no configure error\n" << project.log();
        for (auto& text : row.shown) EXPECT_TRUE(Has(project.output(), text)) << text << "\n" << project.output();
        for (auto& text : row.notShown) EXPECT_FALSE(Has(project.output(), text)) << text << "\n" << project.output();
    }
}

// The exported targets name each outside library by its own target, never a generic
// pkg-config one that a consumer would have to recreate.
TEST(OutOfTreeHost, TheInstalledPackageNamesNoGenericImportedTarget) {
    int files = 0;
    for (auto& entry : fs::directory_iterator(fs::path(PRELUDE_SDK_DIR) / "lib/cmake/Prelude")) {
        if (entry.path().filename().string().rfind("PreludeTargets-", 0) != 0) continue;
        ++files;
        EXPECT_FALSE(Has(test::ReadText(entry.path()), "PkgConfig::")) << entry.path();
    }
    EXPECT_GT(files, 5);
}

}  // namespace
}  // namespace prelude
