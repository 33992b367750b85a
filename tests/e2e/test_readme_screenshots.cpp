// README's screenshots (the boot road, and the login scene in each language) are what the build shows today: made again as
// ./run screenshots makes them, each must be the picture in docs/screenshots.
#include <gtest/gtest.h>

#include "tests/e2e/GameContent.h"

using namespace prelude::test;
namespace fs = std::filesystem;

TEST(ReadmeScreenshots, AreThePicturesTheBuildMakesToday) {
    TempDir dir;
    const fs::path source = std::getenv("PRELUDE_SOURCE_DIR");
    const std::string command = "'" + (source / "tools/make_screenshots.sh").string() + "' '" + PRELUDE_BUILD_DIR + "' '" +
                                (dir / "made").string() + "' > '" + (dir / "output.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(dir / "output.txt");
    int compared = 0;
    for (auto& entry : fs::directory_iterator(dir / "made")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadAll(entry.path()), ReadAll(source / "docs/screenshots" / name)) << "docs/screenshots/" << name
                                                                                      << " is stale: run ./run screenshots";
        ++compared;
    }
    EXPECT_EQ(compared, 15);
}
