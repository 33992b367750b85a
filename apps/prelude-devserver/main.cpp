// prelude-devserver: the version server, static content server and fault injector for
// development, QA and tests. See "The dev server" in the README.
#include <CLI/CLI.hpp>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sys/resource.h>

#include "apps/prelude-devserver/DevServer.h"
#include "engine/core/RegularFile.h"
#include "engine/core/UsageError.h"
#include "engine/core/Version.h"

using namespace prelude::devserver;

namespace {

prelude::Result<Json> ReadJsonFile(const std::string& file) {
    // A folder, a FIFO or a huge file is refused here rather than read (or waited on).
    auto text = prelude::ReadRegularFile(file, prelude::kMaxDocumentBytes);
    if (!text) return prelude::Error{file, "", "cannot be read: " + text.error().reason};
    try {
        return Json::parse(*text);
    } catch (const Json::parse_error& e) {
        return prelude::Error{file, "", e.what()};
    }
}

// Each --fault flag is checked here, so that a fault names its flag.
prelude::Result<void> AddFaultFlags(const std::vector<std::string>& flags, Json& config) {
    if (!flags.empty() && !config.contains("faults")) config["faults"] = Json::array();
    for (auto& flag : flags) {
        std::string where = "--fault '" + flag + "'";
        Json fault = Json::parse(flag, nullptr, false);
        if (fault.is_discarded()) return prelude::Error{where, "", "not JSON"};
        if (auto rule = ParseFault(fault); !rule) return prelude::Error{where, rule.error().place, rule.error().reason};
        config["faults"].push_back(std::move(fault));
    }
    return {};
}

// sigwait needs these signals to be blocked already, which main does before calling this;
// otherwise their default action would end the process.
void WaitForSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    int sig = 0;
    sigwait(&set, &sig);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"prelude-devserver: version server, static files and faults on demand"};
    app.set_version_flag("--version", prelude::VersionLine("prelude-devserver"), "print the version and the module ABI version");
    Options options;
    std::string configFile;
    std::vector<std::string> faultFlags;
    bool refuse = false;
    app.add_option("--host", options.host, "address to listen on (default 127.0.0.1)");
    app.add_option("--port", options.port, "port; 0 picks a free one and prints it (default 0)");
    app.add_option("--config", configFile, "JSON configuration: the version answer and the faults");
    app.add_option("--static", options.staticRoot, "folder served as static files (with Range support)")->check(CLI::ExistingDirectory);
    app.add_option("--log", options.requestLog, "append one JSON line per request to this file (default: standard output)");
    app.add_option("--events", options.eventsLog, "append the analytics events it accepts to this file, one JSON line each");
    app.add_option("--crash-dir", options.crashFolder, "store crash-report uploads in this folder");
    app.add_option("--fault", faultFlags, "a fault as a JSON object, added after those of the configuration; repeatable")
        ->allow_extra_args(false);
    app.add_flag("--refuse", refuse, "listen on nothing: print a port on which connections are refused");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        // One line naming the argument, and the one usage exit code whatever CLI11 calls the fault.
        std::cerr << prelude::UsageErrorLine("prelude-devserver", e.what()) << "\n";
        return 2;
    }

    // Every waiting connection holds a descriptor: take all the system allows this process.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Signals are taken by WaitForSignal, on this thread only.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    auto refused = [](const prelude::Error& error) {
        std::cerr << "prelude-devserver: " << error.Text() << "\n";
        return 2;
    };
    if (!configFile.empty()) {
        auto config = ReadJsonFile(configFile);
        if (!config) return refused(config.error());
        options.config = std::move(*config);
        options.configOrigin = configFile;
    }
    if (auto added = AddFaultFlags(faultFlags, options.config); !added) return refused(added.error());
    try {
        if (refuse) {
            std::cout << DevServer::UnusedPort() << std::endl;
            WaitForSignal();
            return 0;
        }
        bool toStdout = options.requestLog.empty();
        if (toStdout) options.requestLog = "/dev/stdout";
        DevServer server(std::move(options));
        std::cout << server.port() << std::endl;
        WaitForSignal();
        server.Stop();
    } catch (const ConfigError& e) {
        std::cerr << "prelude-devserver: " << e.what() << "\n";
        return 2;
    }
    return 0;
}
