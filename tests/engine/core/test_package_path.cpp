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
        {"", "is empty"},
        {"/etc/passwd", "is absolute"},
        {"../outside/secret.json", "through \"..\""},
        {"resources/UI/../../../outside/secret.json", "through \"..\""},
        {"resources\\UI\\ok.png", "backslash"},
        {"resources/UI/link.json", "is a symlink that leads out of the package"},
        {"resources/Linked/secret.json", "is a symlink that leads out of the package"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        auto resolved = ResolveInPackage(package, row.path);
        if (row.refusal.empty()) {
            EXPECT_TRUE(resolved) << resolved.error;
            EXPECT_EQ(resolved.file, package / row.path);
        } else {
            EXPECT_FALSE(resolved);
            EXPECT_NE(resolved.error.find("'" + row.path + "'"), std::string::npos) << resolved.error;
            EXPECT_NE(resolved.error.find(row.refusal), std::string::npos) << resolved.error;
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
    EXPECT_FALSE(resources.Load<TextAsset>("../../etc/hostname"));
    EXPECT_FALSE(h.world().LoadScene("boot"));
    EXPECT_EQ(h.world().FindObject("Planted"), nullptr);
    std::string log;
    for (auto& line : Log::Captured()) log += line.text + "\n";
    EXPECT_NE(log.find("Resource 'Text/secret' is refused: the package path 'resources/Text/secret.txt' is a symlink"), std::string::npos) << log;
    EXPECT_NE(log.find("'resources/../../etc/hostname.txt' leads out of the package"), std::string::npos) << log;
    EXPECT_NE(log.find("Scene 'boot' is refused: the package path 'scenes/boot.json' is a symlink"), std::string::npos) << log;
}
