// --frame-times: a line per frame with its number, game time, period and own work.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/ClientRun.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

TEST(FrameTimes, EveryFrameHasALineInOrder) {
    TempDir dir;
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "1",
                          "--frame-times", (dir / "frames.txt").string()},
                         dir / "run");
    ASSERT_EQ(run.exitCode, 4) << run.output;
    std::ifstream in(dir / "frames.txt");
    long expected = 1;
    double lastTime = 0, totalWork = 0;
    for (std::string line; std::getline(in, line); ++expected) {
        std::istringstream fields(line);
        long frame = 0;
        double time = 0, period = 0, work = -1;
        ASSERT_TRUE(fields >> frame >> time >> period >> work) << line;
        EXPECT_EQ(frame, expected) << line;
        EXPECT_GT(time, lastTime) << line;
        // The fast clock steps 1/60 s of game time a frame; the frame's work is on the real clock.
        EXPECT_NEAR(period, 1000.0 / 60, 1e-3) << line;
        EXPECT_GE(work, 0) << line;
        totalWork += work;
        lastTime = time;
    }
    EXPECT_EQ(expected - 1, 60) << "one second at 60 frames a second";
    // Loading the boot scene's pictures and running its road takes real time, however fast the clock.
    EXPECT_GT(totalWork, 0.01) << "the frames' own work was not measured";
}

TEST(FrameTimes, AFileThatCannotBeWrittenIsAUsageError) {
    TempDir dir;
    // A folder stands where the file should go. Opening it for writing fails for every user, root
    // included, which removed write permissions would not ensure.
    std::filesystem::create_directories(dir / "taken");
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "1",
                          "--frame-times", (dir / "taken").string()},
                         dir / "run");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("--frame-times " + (dir / "taken").string() + ": cannot write to it"), std::string::npos) << run.output;
}
