// The prelude-devserver program as QA runs it: its command line, and a server that hostile or
// careless clients cannot starve.
#include <gtest/gtest.h>

#include <regex>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/module/ModuleAbi.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/e2e/SnapshotFiles.h"
#include "tests/support/RawHttp.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

// The result of one finished run. The code is -1 when the shell itself did not exit normally, so
// it cannot be mistaken for the 0 or 2 the tests expect.
struct Ran {
    int code;
    std::string output;
};

// Blocks until the program ends, so it suits only command lines that exit by themselves; one still
// running after 20 seconds is killed. The arguments reach the shell as they stand, so callers
// quote paths and JSON themselves. Both output streams go to one file, which each call overwrites.
Ran RunDevServer(const std::string& args, const std::filesystem::path& output) {
    int status = std::system(("timeout -s KILL 20 '" PRELUDE_DEVSERVER "' " + args + " > '" + output.string() + "' 2>&1").c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(output)};
}

// The length is computed from the body, 28 bytes for the default one, so the request is complete
// as returned and a caller can cut it short to make a stalled client.
std::string VersionPost(const std::string& body = "os=android&req_cli_ver=1.0.0") {
    return "POST /app/version HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

TEST(DevServerProgram, EveryCommandLineErrorExitsWithTwoAndOneLineNamingTheArgument) {
    TempDir dir;
    struct Row {
        std::string args;
        // A part of the expected line, not the whole of it.
        std::string named;
    };
    // The shell strips the single quotes around a fault's JSON, so those in the expected text must
    // come from the program's own message.
    std::vector<Row> rows = {
        {"--bogus", "--bogus"},
        {"--port abc", "--port"},
        {"--port", "--port"},
        {"--static '" + (dir / "missing").string() + "'", "--static"},
        {"--fault '{\"kind\": \"explode\"}'", "--fault '{\"kind\": \"explode\"}': kind: not one of reset"},
        {"--fault '{\"kind\": \"status\", \"status\": 7}'", "--fault '{\"kind\": \"status\", \"status\": 7}': status: not between"},
        {"--fault 'not json'", "--fault 'not json': not JSON"},
        {"--config '" + (dir / "missing.json").string() + "'", "missing.json: cannot be read: No such file"},
        {"--config '" + dir.path().string() + "'", ": cannot be read: not a regular file"},
        {"--config '" + dir.Write("broken.json", "{").string() + "'", "broken.json: [json.exception.parse_error"},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.args);
        Ran ran = RunDevServer(row.args, dir / "out.txt");
        EXPECT_EQ(ran.code, 2) << ran.output;
        EXPECT_NE(ran.output.find(row.named), std::string::npos) << ran.output;
        // Exactly one newline: a usage text or a second message after the error would fail here.
        EXPECT_EQ(std::count(ran.output.begin(), ran.output.end(), '\n'), 1) << ran.output;
    }
}

TEST(DevServerProgram, VersionNamesTheProjectAndTheModuleAbi) {
    TempDir dir;
    Ran ran = RunDevServer("--version", dir / "out.txt");
    EXPECT_EQ(ran.code, 0);
    std::smatch m;
    // The whole output must match, final newline included. The captures point into ran.output,
    // which therefore has to outlive m.
    ASSERT_TRUE(std::regex_match(ran.output, m, std::regex(R"(prelude-devserver (\d+\.\d+\.\d+) \(module ABI (\d+)\)\n)"))) << ran.output;
    EXPECT_EQ(m[2], std::to_string(kModuleAbiVersion));
}

TEST(DevServerProgram, HalfSentAndIdleConnectionsDoNotStopAVersionPost) {
    // 10,000 connections need as many descriptors here (the server makes room by itself).
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    // The test holds 300 + 10,000 = 10,300 sockets, which leaves 200 descriptors for everything
    // else this process opens.
    if (files.rlim_cur < 10500) GTEST_SKIP() << "this machine allows " << files.rlim_cur << " open files";

    TempDir dir;
    dir.Write("server.json", R"({"version": {"error_code": "ok", "server_status": "normal"}})");
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", (dir / "requests.jsonl").string()});
    ASSERT_GT(server.port(), 0);
    std::vector<int> held;
    const std::string post = VersionPost();
    // Odd connections stop before the Content-Length header, so their head never ends; even ones
    // send 23 of the 28 body bytes they announced.
    for (int i = 0; i < 300; ++i) {
        int fd = Connect(server.port());
        ASSERT_GE(fd, 0);
        // Half the head, or the head and half the body.
        std::string half = i % 2 ? post.substr(0, post.find("Content-Length")) : post.substr(0, post.size() - 5);
        (void)!send(fd, half.data(), half.size(), MSG_NOSIGNAL);
        held.push_back(fd);
    }
    // These connect and send nothing at all.
    for (int i = 0; i < 10000; ++i) {
        int fd = Connect(server.port());
        ASSERT_GE(fd, 0) << "connection " << i;
        held.push_back(fd);
    }
    // Sent while all 10,300 connections are still open; closing them earlier would leave nothing
    // to prove.
    std::string answer = Exchange(server.port(), post, 10);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
    EXPECT_NE(answer.find(R"("error_code":"ok")"), std::string::npos);
    for (int fd : held) close(fd);
}

TEST(DevServerProgram, ABodyOverTheCapIsRefusedWith413BeforeItIsRead) {
    TempDir dir;
    dir.Write("server.json", R"({"version": {"error_code": "ok"}})");
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", (dir / "requests.jsonl").string()});
    ASSERT_GT(server.port(), 0);
    // Announces 500,000,000 bytes, of which 4096 follow. A server that waited for the whole body
    // could not answer, so a 413 must come from the head alone.
    std::string head = "POST /app/version HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 500000000\r\n\r\n";
    std::string answer = Exchange(server.port(), head + std::string(4096, 'x'), 10);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    // The server still answers.
    EXPECT_EQ(Exchange(server.port(), VersionPost(), 10).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_NE(ReadAll(dir / "requests.jsonl").find(R"("status":413)"), std::string::npos);
}
