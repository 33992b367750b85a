#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "engine/core/ComponentRegistry.h"

namespace prelude::test {

// One run of the client binary: its exit code, what it wrote on stderr, and its event stream.
struct ClientRun {
    int exitCode = -1;
    std::string output;
    std::vector<Json> events;

    bool HasEvent(const std::string& kind) const {
        for (auto& e : events)
            if (e.value("event", "") == kind) return true;
        return false;
    }
};

// Runs `prelude` with the arguments (headless, quiet unless asked), waiting for it to end; with a
// kill time, a run that has not ended by then is killed and reads as exit code 128 + 9.
inline ClientRun RunClient(const std::vector<std::string>& args, const std::filesystem::path& workDir, int killAfterSeconds = 0) {
    std::filesystem::create_directories(workDir);
    auto events = workDir / "events.jsonl";
    auto output = workDir / "output.txt";
    std::filesystem::remove(events);
    std::string command = killAfterSeconds > 0 ? "timeout -s KILL " + std::to_string(killAfterSeconds) + " " : "";
    command += std::string("'") + PRELUDE_CLIENT + "' --headless --events '" + events.string() + "'";
    for (auto& a : args) command += " '" + a + "'";
    command += " > '" + output.string() + "' 2>&1";
    int status = std::system(command.c_str());
    ClientRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream out(output);
    run.output.assign(std::istreambuf_iterator<char>(out), {});
    std::ifstream in(events);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) run.events.push_back(Json::parse(line));
    return run;
}

// The demo package as the build produced it.
inline std::filesystem::path DemoPackage() { return std::filesystem::path(PRELUDE_BUILD_DIR) / "package"; }

}  // namespace prelude::test
