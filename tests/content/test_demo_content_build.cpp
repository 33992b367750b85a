// The demo content is built by the build itself, step by step from its inputs: once the tree is
// built, building the content again runs nothing (no copy, no module build, no content tool).
// The test builds the demo content target of the tree it belongs to, so it runs alone.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/embedding/OutOfTreeProject.h"

namespace prelude {
namespace {

// The steps a build ran, from the "[n/m] what" lines the generator prints.
std::vector<std::string> Steps(const std::string& output) {
    static const std::regex step(R"(^\[\d+/\d+\] (.*)$)");
    std::vector<std::string> steps;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (std::smatch m; std::regex_match(line, m, step)) steps.push_back(m[1]);
    return steps;
}

TEST(DemoContent, BuildingItAgainWithNothingChangedRunsNothing) {
    if (std::string(PRELUDE_CMAKE_GENERATOR).find("Ninja") == std::string::npos) GTEST_SKIP() << "reads Ninja's step lines";
    const std::string tree = PRELUDE_BUILD_DIR;
    test::TempDir scratch;
    test::OutOfTreeProject build(scratch.path());
    const std::string command = test::Quoted(PRELUDE_CMAKE) + " --build " + test::Quoted(tree) + " --target demo_package";
    // The first may finish a tree whose sources changed since it was built; the second has nothing to do.
    ASSERT_TRUE(build.Run(command)) << build.log();
    ASSERT_TRUE(build.Run(command)) << build.log();
    for (auto& step : Steps(build.output()))
        EXPECT_EQ(step, "Re-checking globbed directories...") << "a step ran with nothing changed:\n" << build.output();
}

}  // namespace
}  // namespace prelude
