#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "apps/prelude-bundle/BundleBuild.h"
#include "apps/prelude-devserver/DevServer.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/java/android/AndroidHost.h"
#include "engine/net/NetworkThread.h"
#include "engine/net/Reachability.h"
#include "framework/Registration.h"
#include "framework/net/TNetworkData.h"
#include "framework/ui/DialogRegistration.h"
#include "tests/harness/Harness.h"

namespace prelude::test {

// Steps until the condition holds, the game quits or `maxFrames` pass; every frame waits for the
// running loopback transfers and the download workers' hashes and writes, so that a result
// arrives in the frame after its request however busy the machine.
inline bool RunWithLoopback(Harness& h, const std::function<bool()>& condition, int maxFrames = 20000) {
    for (int frame = 0; frame < maxFrames && !condition() && !h.world().application().quitRequested; ++frame) {
        h.Step();
        NetworkThread::WaitUntilIdle(10);
        BackgroundJobs::WaitUntilIdle(10);
    }
    return condition();
}

// How many times the boot road has passed this stage.
inline int BootStagePasses(const Harness& h, const std::string& stage) {
    int count = 0;
    for (auto& e : h.Events("boot")) count += e["stage"] == stage;
    return count;
}

// What a boot road in a test world needs: the launcher's and the dialogs' components, the Android
// host (free space, device) and a network that counts as there.
inline void PrepareBootRoad(Harness& h) {
    RegisterFrameworkComponents();
    RegisterDialogComponents();
    AndroidHost::Install(h.world());
    Reachability::SetMode(Reachability::Mode::Online);
}

// A dev server on a free loopback port that accepts the version check with this resource version
// and is the content server, serving `contentTree`; the network setting points at it.
inline std::unique_ptr<devserver::DevServer> ServeContent(const std::filesystem::path& contentTree, const std::string& resourcesVersion,
                                                          devserver::Json faults = devserver::Json::array()) {
    devserver::Options options;
    options.config = {{"version",
                       {{"error_code", "ok"},
                        {"server_status", "normal"},
                        {"resources_version", resourcesVersion},
                        {"adrs_list", {{"cdn_android", "127.0.0.1:${port}"}}}}},
                      {"faults", std::move(faults)}};
    options.staticRoot = contentTree;
    auto server = std::make_unique<devserver::DevServer>(options);
    TNetworkData::UseNetworkSetting(TNetworkSetting::FromJson(
        R"({"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:)" + std::to_string(server->port()) + R"(/app/"}]})", "test").value());
    return server;
}

// The demo's content of that version ("v1", "v2") built into `out`, its server tree in out/server.
inline bundletool::BuildResult BuildDemoContent(const std::filesystem::path& out, const std::string& version) {
    bundletool::BuildOptions options;
    options.description = SourcePath("content/demo/" + version + ".bundles");
    options.out = out / version;
    options.serverRoot = out / "server";
    return bundletool::Build(options).value();
}

}  // namespace prelude::test
