// The project's entry script names what it cannot do before its usage text.
#include <gtest/gtest.h>

#include "tests/e2e/GameContent.h"

using namespace prelude::test;

TEST(RunScript, AnUnknownCommandNamesItselfFirstAndFails) {
    TempDir dir;
    const std::string run = std::string(std::getenv("PRELUDE_SOURCE_DIR")) + "/run";
    int status = std::system(("'" + run + "' frobnicate > '" + (dir / "out.txt").string() + "' 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string output = ReadAll(dir / "out.txt");
    EXPECT_EQ(output.rfind("./run: unknown command 'frobnicate'\n./run <command>", 0), 0u) << output;
}
