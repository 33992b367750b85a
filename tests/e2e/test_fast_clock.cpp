// The fast clock and the file work of the road: game time waits for a copy that the disk holds up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "engine/core/Resources.h"
#include "tests/e2e/ClientRun.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

// Reads a pipe to its end once a writer has opened it; false when none came within the wait (the
// pipe is then opened for writing here, so the open returns).
bool DrainWhenWritten(const fs::path& pipe, std::chrono::seconds wait) {
    auto opened = std::async(std::launch::async, [&pipe] { return ::open(pipe.c_str(), O_RDONLY); });
    bool came = opened.wait_for(wait) == std::future_status::ready;
    if (!came) ::close(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
    int fd = opened.get();
    char buffer[65536];
    while (fd >= 0 && ::read(fd, buffer, sizeof buffer) > 0) {
    }
    if (fd >= 0) ::close(fd);
    return came;
}

}  // namespace

// One shipped bundle's copy is held up by a pipe under its temporary name (the disk's stand-in),
// far longer than the run's eight seconds of game time (the splash takes most) take on the fast
// clock. The run waits for it: the copy goes on (the pipe takes the bytes but not the flush, and
// the retry writes the file), and the bundles are installed before the time limit.
TEST(FastClock, GameTimeWaitsForTheFileWorkTheRoadAwaits) {
    TempDir dir;
    const fs::path data = dir / "data";
    Json snapshot = Json::parse(ReadTextFile(DemoPackage() / "streaming/bundle_1/assetHashSnapshot").value());
    const std::string held = snapshot["datas"][0]["name"];
    // Where the copy writes before its rename.
    const fs::path pipe = data / "bundle_1" / (held + "..partial");
    fs::create_directories(pipe.parent_path());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    pid_t pid = StartClient({"--package", DemoPackage().string(), "--data", data.string(), "--offline", "--fast", "--max-seconds", "8",
                             "--answer", "UI_UPDATE_WRITE_ERROR=1", "--events", (dir / "events.jsonl").string()},
                            dir / "output.txt");
    // Far longer than eight seconds of game time take on the fast clock when nothing holds them.
    bool ended = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4); !ended && std::chrono::steady_clock::now() < until;) {
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(ended) << "the run's game time passed while a copy it waits for was held";
    int status = 0;
    if (!ended) {
        EXPECT_TRUE(DrainWhenWritten(pipe, std::chrono::seconds(30))) << "the copy never opened its file";
        waitpid(pid, &status, 0);
    }

    std::vector<Json> events;
    std::ifstream in(dir / "events.jsonl");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) events.push_back(Json::parse(line));
    auto installed = std::find_if(events.begin(), events.end(), [](const Json& e) { return e.value("stage", "") == "installed"; });
    ASSERT_NE(installed, events.end()) << ReadTextFile(dir / "output.txt").value_or("");
    EXPECT_LT((*installed)["t"].get<double>(), 8.0);
    EXPECT_EQ(WEXITSTATUS(status), 4) << "the run ends at its time limit";
    EXPECT_TRUE(fs::is_regular_file(data / "bundle_1" / held));
}
