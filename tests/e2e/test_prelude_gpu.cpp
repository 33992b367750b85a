/*
 * Runs the client once per row, offline and for one second, then reads the graphics device line
 * back from the log in that run's data folder. Without --gpu the expected name is the one the
 * engine's own query gives for this machine, even when --platform says android.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/SystemInfo.h"
#include "tests/e2e/ClientRun.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

// A log that can't be opened reads as an empty string, so the search in the test fails instead of
// throwing.
std::string LogOf(const std::filesystem::path& data) {
    std::ifstream in(data / "logs" / "prelude.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(PreludeGpu, TheReportedChipIsTheMachinesUnlessGpuNamesOne) {
    struct Row {
        std::vector<std::string> args;
        std::string chip;
    };
    for (const Row& row : std::vector<Row>{{{}, GraphicsDeviceNameOfThisMachine()},
                                           {{"--platform", "android"}, GraphicsDeviceNameOfThisMachine()},
                                           {{"--gpu", "Mali-G72 MP12"}, "Mali-G72 MP12"},
                                           {{"--platform", "android", "--gpu", "Adreno (TM) 540"}, "Adreno (TM) 540"}}) {
        TempDir dir;
        std::vector<std::string> args{"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "1", "--offline"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        auto run = RunClient(args, dir.path());
        EXPECT_EQ(run.exitCode, 4) << run.output;
        // The newline in the searched text ties the match to the end of the line, so "Mali-G72
        // MP12" would not pass for a longer name such as "Mali-G72 MP120".
        EXPECT_NE(LogOf(dir / "data").find("Graphics device: " + row.chip + "\n"), std::string::npos) << row.chip;
    }
}
