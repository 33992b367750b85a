// The content tool as a person runs it: exit codes, messages naming the file and line, and the
// demo's two versions as the build left them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sys/wait.h>

#include "tests/support/TempDir.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
    // Stays -1 unless the run ended with an ordinary exit, so it can't be mistaken for one of the
    // tool's own codes.
    int exitCode = -1;
    std::string output;
};

// Runs the built tool through the shell, with stdout and stderr sent to one file so that a test
// can look for a message without knowing its stream. `args` is pasted in unquoted for the shell to
// split, so callers put quotes round their paths. The next run in the same `temp` overwrites the
// file, which is why its text is returned by value.
ToolRun RunTool(const std::string& args, const TempDir& temp) {
    auto tool = fs::path(PRELUDE_BUILD_DIR) / "apps/prelude-bundle/prelude-bundle";
    auto output = temp / "tool-output.txt";
    int status = std::system(("'" + tool.string() + "' " + args + " > '" + output.string() + "' 2>&1").c_str());
    std::ifstream in(output);
    // std::system gives a wait status, not an exit code: WEXITSTATUS means something only once
    // WIFEXITED holds.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(std::istreambuf_iterator<char>(in), {})};
}

TEST(BundleTool, AMistakeInTheSourcesExitsWith3NamingTheFileAndLine) {
    TempDir temp;
    temp.Write("src/a.txt", "a");
    auto description = temp.Write("src/content.bundles", "version 1\nbundle ui.common\n  text a a.txt\n  txet b a.txt\n");
    auto run = RunTool("build '" + description.string() + "' --out '" + (temp / "out").string() + "'", temp);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.output.find(description.string() + ":4: unknown statement or asset type 'txet'"), std::string::npos) << run.output;
}

// One line naming what was wrong, for scripts that show the first line of a failed step.
TEST(BundleTool, AWrongCommandLineExitsWith2InOneLineNamingTheArgument) {
    TempDir temp;
    struct Row {
        std::string args, named;
    };
    std::vector<Row> rows = {
        {"build", "description is required"},
        {"frob", "unknown command 'frob' (one of: build, keygen, inspect)"},
        {"inspect frob x", "unknown command inspect 'frob' (one of: bundle, snapshot, diff)"},
        {"keygen --private a --public b --bogus", "--bogus"},
        {"inspect bundle", "file is required"},
    };
    for (const auto& row : rows) {
        auto run = RunTool(row.args, temp);
        EXPECT_EQ(run.exitCode, 2) << row.args << "\n" << run.output;
        // Exactly one newline: a usage text printed after the error would raise the count and fail
        // the row.
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(run.output.rfind("prelude-bundle: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(row.named), std::string::npos) << run.output;
    }
}

TEST(BundleTool, VersionNamesTheProjectAndTheModuleAbi) {
    TempDir temp;
    auto run = RunTool("--version", temp);
    EXPECT_EQ(run.exitCode, 0);
    // regex_match has to cover the whole output, so an extra line before or after the version
    // fails too.
    EXPECT_TRUE(std::regex_match(run.output, std::regex("prelude-bundle \\d+\\.\\d+\\.\\d+ \\(module ABI \\d+\\)\n"))) << run.output;
}

TEST(BundleTool, BuildsWithProgressAndInspectsTheDemoVersions) {
    TempDir temp;
    temp.Write("src/a.txt", "a");
    auto description = temp.Write("src/content.bundles", "version 3\nbundle ui.common\n  text a a.txt\n");
    auto run = RunTool("build '" + description.string() + "' --out '" + (temp / "out").string() + "'", temp);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[1/2] ui.common (1 assets)"), std::string::npos) << run.output;
    // The description's `version 3` becomes the folder 3 under the platform's folder.
    EXPECT_TRUE(fs::exists(temp / "out/server/android/3/bundle_1/ui.common"));

    auto server = fs::path(PRELUDE_BUILD_DIR) / "server/android";
    // The older snapshot goes first; the order of the arguments gives the `1 -> 2` expected below.
    auto diff = RunTool("inspect diff '" + (server / "1/bundle_1/assetHashSnapshot").string() + "' '" +
                            (server / "2/bundle_1/assetHashSnapshot").string() + "'",
                        temp);
    ASSERT_EQ(diff.exitCode, 0) << diff.output;
    EXPECT_NE(diff.output.find("version 1 -> 2: 4 bundles to download"), std::string::npos) << diff.output;
    auto list = RunTool("inspect bundle '" + (fs::path(PRELUDE_BUILD_DIR) / "package/streaming/bundle_1/font.font").string() + "'", temp);
    EXPECT_EQ(list.output, "bundle font.font (1 assets)\n  font      hanyifengshanghei65w\n");
    auto json = RunTool("inspect --json bundle '" + (fs::path(PRELUDE_BUILD_DIR) / "package/streaming/bundle_1/font.font").string() + "'", temp);
    EXPECT_EQ(json.output, R"({"bundle":"font.font","assets":[{"type":"font","name":"hanyifengshanghei65w"}]})" "\n");
    // The description exists but is no snapshot: bad content exits with 3, where a bad command
    // line exits with 2.
    EXPECT_EQ(RunTool("inspect snapshot '" + description.string() + "'", temp).exitCode, 3);
}

}  // namespace
}  // namespace prelude::test
