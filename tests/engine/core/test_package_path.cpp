/*
 * Checks that a package path cannot reach files beyond the package folder, whether through its own
 * text or through symlinks on disk. The first test gives ResolveInPackage a table of paths and
 * compares either the resolved path or the parts of the error. The second goes through the world's
 * resource and scene loading, then searches the captured log for the refusals. The links have to
 * be on disk before the calls, as the verdict depends on where they lead.
 */
#include <gtest/gtest.h>

#include "engine/core/PackagePath.h"
#include "engine/core/Resources.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::TempDir;

TEST(PackagePath, PathsThatLeaveThePackageAreRefusedAndNamed) {
    TempDir dir;
    auto package = dir / "pkg";
    dir.Write("pkg/resources/UI/ok.png", "x");
    auto outside = dir.Write("outside/secret.json", "{}");
    std::filesystem::create_symlink(outside, package / "resources/UI/link.json");
    std::filesystem::create_symlink(dir / "outside", package / "resources/Linked");
    // This link ends inside the package, so it shows that symlinks as such are not refused, just
    // those that lead outside.
    std::filesystem::create_symlink(package / "resources/UI/ok.png", package / "resources/UI/inner.png");
    struct Row {
        std::string path;
        std::string refusal;  // empty: allowed
    };
    std::vector<Row> rows = {
        {"resources/UI/ok.png", ""},
        {"resources/UI/missing.png", ""},
        {"resources/UI/inner.png", ""},
        {"resources/./UI/ok.png", ""},
        {"", "the path is empty"},
        {"/etc/passwd", "an absolute path"},
        {"../outside/secret.json", "through \"..\""},
        {"resources/UI/../../../outside/secret.json", "through \"..\""},
        {"resources\\UI\\ok.png", "backslash"},
        {"resources/UI/link.json", "a symlink that leads out of the package"},
        {"resources/Linked/secret.json", "a symlink that leads out of the package"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto resolved = ResolveInPackage(package, row.path);
        if (row.refusal.empty()) {
            ASSERT_TRUE(resolved) << resolved.error().Text();
            // An allowed path comes back joined to the package as written: inner.png is not
            // replaced by its target ok.png, and missing.png passes although no such file exists.
            EXPECT_EQ(*resolved, package / row.path);
        } else {
            ASSERT_FALSE(resolved);
            EXPECT_EQ(resolved.error().file, package.string());
            EXPECT_EQ(resolved.error().place, row.path);
            EXPECT_NE(resolved.error().reason.find(row.refusal), std::string::npos) << resolved.error().Text();
        }
    }
}

TEST(PackagePath, ResourcesAndScenesBehindLinksToOutsideAreNotLoaded) {
    test::Harness h;
    TempDir outside;
    auto secret = outside.Write("secret.txt", "not the game's");
    auto scene = outside.Write("boot.json", R"({"objects": [{"name": "Planted"}]})");
    h.WritePackageFile("resources/Text/own.txt", "the game's");
    std::filesystem::create_symlink(secret, h.packagePath() / "resources/Text/secret.txt");
    std::filesystem::create_directories(h.packagePath() / "scenes");
    std::filesystem::create_symlink(scene, h.packagePath() / "scenes/boot.json");

    auto& resources = h.world().resources();
    ASSERT_TRUE(resources.Load<TextAsset>("Text/own"));
    EXPECT_FALSE(resources.Load<TextAsset>("Text/secret"));
    // The name gains resources/ in front and .txt behind before it is judged, which is why the log
    // below shows resources/../../etc/hostname.txt.
    EXPECT_FALSE(resources.Load<TextAsset>("../../etc/hostname"));
    EXPECT_FALSE(h.world().LoadScene("boot"));
    EXPECT_EQ(h.world().FindObject("Planted"), nullptr);
    std::string log;
    for (auto& line : Log::Captured()) log += line.text + "\n";
    EXPECT_NE(log.find("Resource 'Text/secret' is refused: " + h.packagePath().string() + ": resources/Text/secret.txt: a symlink"), std::string::npos) << log;
    EXPECT_NE(log.find("resources/../../etc/hostname.txt: leads out of the package"), std::string::npos) << log;
    EXPECT_NE(log.find("Scene 'boot' is refused: " + h.packagePath().string() + ": scenes/boot.json: a symlink"), std::string::npos) << log;
}
