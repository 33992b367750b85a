#pragma once
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/json/JsonReader.h"
#include "tests/e2e/Argv.h"

extern char** environ;

namespace prelude::test {

// The prelude-devserver program on a free loopback port, stopped when the object dies.
class DevServerProcess {
public:
    explicit DevServerProcess(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        args.insert(args.begin(), {PRELUDE_DEVSERVER, "--port", "0"});
        std::vector<char*> argv = Argv(args);
        if (posix_spawn(&pid_, PRELUDE_DEVSERVER, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The first line is the port; later lines (the request log) are not read.
        FILE* in = fdopen(out[0], "r");
        if (in && fscanf(in, "%d", &port_) != 1) port_ = -1;
        output_ = in;
    }
    ~DevServerProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (output_) fclose(output_);
    }
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    int port() const { return port_; }

    // A network setting whose version server is this one, under "/app/".
    std::filesystem::path WriteNetworkSetting(const std::filesystem::path& file) const {
        std::ofstream(file) << R"({"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:)" << port_ << R"(/app/"}]})";
        return file;
    }

private:
    pid_t pid_ = -1;
    int port_ = -1;
    FILE* output_ = nullptr;
};

// The bundles asked for under `folder` ("/android/2/bundle_1/"), in the order of a dev server's
// JSON-lines request log (--log); the snapshot is not a bundle.
inline std::vector<std::string> RequestedBundles(const std::filesystem::path& log, const std::string& folder) {
    std::vector<std::string> names;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        JsonValue record = JsonValue::Parse(line, log.string());
        const JsonValue* member = record.Find("path");
        std::string path = member ? member->AsString() : "";
        if (path.rfind(folder, 0) == 0 && path != folder + "assetHashSnapshot") names.push_back(path.substr(folder.size()));
    }
    return names;
}

}  // namespace prelude::test
