#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Resources.h"
#include "tests/support/TempDir.h"

namespace prelude {
namespace {

class ResourcesTest : public ::testing::Test {
protected:
    ResourcesTest() : resources(dir.path(), "resources") {}
    void Write(const std::string& name, const std::string& text) { dir.Write("resources/" + name, text); }

    test::TempDir dir;
    Resources resources;
};

// A preload reads the file on another thread; the Load it was made for takes that read, so the
// file is not read again on the frame that wants it.
TEST_F(ResourcesTest, ALoadTakesWhatItsPreloadRead) {
    Write("Table/notes.txt", "read early");
    resources.Preload<TextAsset>("Table/notes");
    resources.Preload<TextAsset>("Table/missing");
    ASSERT_TRUE(BackgroundJobs::WaitUntilIdle(60));
    Write("Table/notes.txt", "read late");
    auto loaded = resources.Load<TextAsset>("Table/notes");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->text, "read early");
    EXPECT_EQ(loaded->resourcePath(), "Table/notes");
    EXPECT_EQ(resources.Load<TextAsset>("Table/notes"), loaded) << "cached like any load";
    EXPECT_FALSE(resources.Load<TextAsset>("Table/missing"));
}

TEST_F(ResourcesTest, AReleasedPreloadIsReadAgain) {
    Write("Table/notes.txt", "old");
    resources.Preload<TextAsset>("Table/notes");
    ASSERT_TRUE(BackgroundJobs::WaitUntilIdle(60));
    resources.Release("Table/notes");
    Write("Table/notes.txt", "new");
    auto loaded = resources.Load<TextAsset>("Table/notes");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->text, "new");
}

}  // namespace
}  // namespace prelude
