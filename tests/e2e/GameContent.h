#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/e2e/SnapshotFiles.h"
#include "tests/support/TempDir.h"

namespace prelude::test {

// The demo content's sources as the build copied them, with the built game modules (modules/v1,
// modules/v2) beside the descriptions.
inline std::filesystem::path DemoContentSources() { return std::filesystem::path(PRELUDE_BUILD_DIR) / "demo-content"; }
inline std::filesystem::path DemoSigningKey() { return std::filesystem::path(PRELUDE_BUILD_DIR) / "demo-keys/module_signing.key"; }

// Runs the content tool; its exit code, with its output in `output`.
inline int RunBundleTool(const std::string& args, const std::filesystem::path& output) {
    auto tool = std::filesystem::path(PRELUDE_BUILD_DIR) / "apps/prelude-bundle/prelude-bundle";
    int status = std::system(("'" + tool.string() + "' " + args + " > '" + output.string() + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a shell command writes on its standard output.
inline std::string RunOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// A variant of the demo game built into `dir`/`name`: version 1 of the demo content with the
// description lines `game` in place of its game module bundles, signed with `key` (none: code is
// packed unsigned). The package carries the demo build's settings, so the client checks modules
// against the demo's key; the variant's own content-server tree is in `server`.
struct GameVariant {
    std::filesystem::path package;
    std::filesystem::path server;
    int exitCode = -1;
};

inline GameVariant BuildGameVariant(const TempDir& dir, const std::string& name, const std::string& game,
                                    const std::filesystem::path& key = DemoSigningKey(),
                                    const std::vector<std::pair<std::string, std::string>>& extraFiles = {}) {
    namespace fs = std::filesystem;
    fs::path src = dir / (name + "-src");
    fs::copy(DemoContentSources(), src, fs::copy_options::recursive);
    for (auto& [file, bytes] : extraFiles) std::ofstream(src / file, std::ios::binary) << bytes;
    std::ofstream(src / "variant.bundles") << "include v1.bundles\n" << game;
    fs::path out = dir / name;
    GameVariant variant{out / "package", out / "server"};
    std::string args = "build --quiet '" + (src / "variant.bundles").string() + "' --out '" + out.string() + "' --server '" +
                       variant.server.string() + "'";
    if (!key.empty()) args += " --key '" + key.string() + "'";
    variant.exitCode = RunBundleTool(args, dir / (name + "-tool.txt"));
    fs::path settings = "resources/Settings/BuildSettings.json";
    fs::create_directories(variant.package / settings.parent_path());
    fs::copy_file(DemoPackage() / settings, variant.package / settings, fs::copy_options::overwrite_existing);
    return variant;
}

// The demo game's module bundles of a version as the game descriptions name them.
inline std::string GameModuleBundles(int version) {
    std::string v = std::to_string(version);
    return "bundle dlls.hotupdate\n  code GameLogic.so modules/v" + v + "/GameLogic.so\n"
           "bundle dlls.strippedaot\n  text GameLogic.interface modules/v" + v + "/GameLogic.interface\n";
}

// A version server answering `resourcesVersion`, with this content-server tree; its request log
// is `log`.
struct GameServer {
    std::filesystem::path log;
    std::unique_ptr<DevServerProcess> process;

    GameServer(const TempDir& dir, const std::string& name, const std::filesystem::path& tree, const std::string& resourcesVersion,
               const std::string& faults = "[]")
        : log(dir / (name + "-requests.jsonl")) {
        auto config = dir / (name + "-server.json");
        std::ofstream(config) << R"({"version": {"error_code": "ok", "server_status": "normal", "resources_version": ")" << resourcesVersion
                              << R"(", "adrs_list": {"cdn_android": "127.0.0.1:${port}"}}, "faults": )" << faults << "}";
        process = std::make_unique<DevServerProcess>(
            std::vector<std::string>{"--config", config.string(), "--log", log.string(), "--static", tree.string()});
    }
};

// Arguments of a headless run on the fast clock against `server`, confirming a patch.
inline std::vector<std::string> RoadArgs(const TempDir& dir, const std::filesystem::path& package, const std::filesystem::path& data,
                                         const GameServer& server, const std::string& seconds = "40") {
    auto setting = dir / ("network-" + std::to_string(server.process->port()) + ".json");
    return {"--package", package.string(), "--data", data.string(), "--fast", "--max-seconds", seconds, "--online",
            "--network-setting", server.process->WriteNetworkSetting(setting).string(), "--answer", "UI_UPDATE_FILE=1"};
}

// The events of a kind, and the first event whose members hold these values (null when none).
inline std::vector<Json> EventsOf(const ClientRun& run, const std::string& kind) {
    std::vector<Json> out;
    for (auto& e : run.events)
        if (e.value("event", "") == kind) out.push_back(e);
    return out;
}
inline Json FindEvent(const ClientRun& run, const Json& members) {
    for (auto& e : run.events) {
        bool all = true;
        for (auto& [key, value] : members.items()) all = all && e.contains(key) && e[key] == value;
        if (all) return e;
    }
    return nullptr;
}

}  // namespace prelude::test
