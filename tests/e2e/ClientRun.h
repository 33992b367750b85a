#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "tests/e2e/Argv.h"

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

// Runs `prelude` with the arguments (headless, quiet unless asked), waiting for it to end. The
// event stream goes to the work folder unless the arguments name one. `shellPrefix` goes in front
// of the command, for the environment or the umask of the run ("env -u HOME", "umask 000;").
inline ClientRun RunClient(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                           const std::string& shellPrefix = "") {
    std::filesystem::create_directories(workDir);
    auto events = workDir / "events.jsonl";
    auto output = workDir / "output.txt";
    std::filesystem::remove(events);
    bool ownEvents = std::find(args.begin(), args.end(), "--events") != args.end();
    std::string command = shellPrefix + " '" + PRELUDE_CLIENT + "' --headless";
    if (!ownEvents) command += " --events '" + events.string() + "'";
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

// Starts `prelude` with the arguments (headless unless told otherwise), its output going to
// `output`, and returns at once with its process id, for tests that stop it themselves.
inline pid_t StartClient(const std::vector<std::string>& args, const std::filesystem::path& output, bool headless = true) {
    std::vector<std::string> all{PRELUDE_CLIENT};
    if (headless) all.push_back("--headless");
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv = Argv(all);
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        execv(PRELUDE_CLIENT, argv.data());
        _exit(127);
    }
    return pid;
}

// The demo package as the build produced it.
inline std::filesystem::path DemoPackage() { return std::filesystem::path(PRELUDE_BUILD_DIR) / "package"; }
// The demo's content-server tree (android/<version>/bundle_1/...), for a dev server's --static.
inline std::filesystem::path DemoContentTree() { return std::filesystem::path(PRELUDE_BUILD_DIR) / "server"; }
// What the demo game's login scene loads through the bundle manager: fetched from the content
// server's folder without a version (<content>/bundle_1/, its newest version) into the versioned
// bundle cache beside the patch, once per hash.
inline std::multiset<std::string> DemoGameFetches() { return {"sound.ui", "ui.demo_dialogs"}; }

}  // namespace prelude::test
