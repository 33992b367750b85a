/*
 * Checks what the log writes to its file and what it keeps in memory: line format, level filter,
 * rotation, refusal of a bad path, and capture. The log's settings are shared by the whole
 * process, so the fixture sets them up and puts them back around each test. Tests that read lines
 * back first call SetFile with an empty path to let go of the file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

namespace prelude {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct LogFile : ::testing::Test {
    test::TempDir dir;
    fs::path file = dir / "logs/prelude.log";
    void SetUp() override {
        Log::SetConsole(false);
        fs::create_directories(file.parent_path());
    }
    // Without this the level, file or capture of one test would carry over into the next one in
    // the same process.
    void TearDown() override {
        Log::SetFile({});
        Log::SetLevel(LogLevel::Info);
        Log::StopCapture();
        Log::SetConsole(true);
    }
};

TEST_F(LogFile, LinesCarryTimeToTheMillisecondLevelAndOnlyAForeignThread) {
    ASSERT_TRUE(Log::SetFile(file));
    Log::Error("CreatePopup");
    // Joined at once, so the worker's line is surely the second. Only that line carries a thread
    // number.
    std::thread([] { Log::Warning("from a worker"); }).join();
    Log::SetFile({});
    auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + R"( \[error\] CreatePopup)"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + R"( \[warning\] \[thread \d+\] from a worker)"))) << lines[1];
}

TEST_F(LogFile, DebugLinesAreOffUntilTheLevelIsLowered) {
    ASSERT_TRUE(Log::SetFile(file));
    Log::Debug("hidden");
    Log::SetLevel(LogLevel::Debug);
    Log::Debug("shown");
    Log::SetLevel(LogLevel::Warning);
    Log::Info("below warning");
    Log::SetFile({});
    auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[debug] shown"), std::string::npos) << lines[0];
}

TEST_F(LogFile, TheFileRotatesAtItsSizeAndKeepsItsCountOfOldFiles) {
    ASSERT_TRUE(Log::SetFile(file, {.maxBytes = 2000, .oldFiles = 2}));
    const std::string text(70, 'x');  // about a hundred bytes a line with its stamp
    // Some 100 lines of about 104 bytes make over 10,000 bytes, while three files of 2000 hold at
    // most 6000. The oldest lines must therefore be dropped, not moved to a prelude.3.log.
    for (int i = 0; i < 100; ++i) Log::Info(text + std::to_string(i));
    Log::SetFile({});
    for (auto name : {"prelude.log", "prelude.1.log", "prelude.2.log"}) {
        ASSERT_TRUE(fs::exists(dir / "logs" / name)) << name;
        EXPECT_LE(fs::file_size(dir / "logs" / name), 2000u) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "logs/prelude.3.log"));
    // The newest line is in the current file, the ones before it in the newest old file.
    EXPECT_NE(Lines(file).back().find(text + "99"), std::string::npos);
    EXPECT_NE(Lines(dir / "logs/prelude.1.log").back().find(text), std::string::npos);
}

TEST_F(LogFile, AFileThatCannotBeOpenedIsRefused) {
    // The parent of the wanted path is a plain file, so the log file cannot be created below it.
    auto blocker = dir.Write("blocker", "a file where the folder should be");
    EXPECT_FALSE(Log::SetFile(blocker / "prelude.log"));
}

TEST_F(LogFile, TheCaptureKeepsPlainTextOnlyWhileStarted) {
    Log::StopCapture();
    Log::Info("before");
    Log::StartCapture();
    Log::Error("=========== checkUpdateURL = http://x");
    EXPECT_FALSE(Log::Contains("before"));
    EXPECT_TRUE(Log::Contains("=========== checkUpdateURL = http://x", LogLevel::Error));
    Log::StopCapture();
    Log::Info("after");
    // Empty also means that stopping discarded the line captured above.
    EXPECT_TRUE(Log::Captured().empty());
}

}  // namespace
}  // namespace prelude
