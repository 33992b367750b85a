#pragma once
#include <filesystem>
#include <functional>
#include <string>

#include "apps/prelude-bundle/BundleBuild.h"
#include "engine/core/BackgroundJobs.h"
#include "engine/net/NetworkThread.h"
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

// The demo's content of that version ("v1", "v2") built into `out`, its server tree in out/server.
inline bundletool::BuildResult BuildDemoContent(const std::filesystem::path& out, const std::string& version) {
    bundletool::BuildOptions options;
    options.description = SourcePath("content/demo/" + version + ".bundles");
    options.out = out / version;
    options.serverRoot = out / "server";
    return bundletool::Build(options);
}

}  // namespace prelude::test
