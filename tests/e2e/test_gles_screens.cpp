// The demo road through both renderers: every screenshot a headless `./run demo` takes (splash
// pages, first-run installation, the update question, download progress, the login scene with its
// stage, bloom and sparks, the login dialog, the language and notice screens) is drawn through
// GLES and by the software renderer, at a desktop's and a phone's screen size, and each pair is
// the same picture to the eye. A machine where no GLES context can be made draws in
// software and says so in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/image/Png.h"
#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/support/PixelDifference.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;
namespace fs = std::filesystem;

namespace {

// The arguments of a headless ./run demo, from a fresh data folder.
std::vector<std::string> DemoRoad(const TempDir& dir, const std::string& name, const fs::path& network, const std::string& screen) {
    return {"--package", DemoPackage().string(), "--data", (dir / (name + "-data")).string(), "--online", "--network-setting",
            network.string(), "--fast", "--max-seconds", "30", "--answer", "UI_UPDATE_FILE=1", "--answer", "DEMO_LOGIN_ANSWER=1",
            "--press", "UI Root/LoginPanel/LoginButton@12", "--press", "UI Root/LanguageButton@15", "--press",
            "UI Root/DemoData/NoticeButton@18", "--screenshots", (dir / (name + "-shots")).string(), "--screen", screen};
}

std::map<std::string, fs::path> Pictures(const fs::path& folder) {
    std::map<std::string, fs::path> pictures;
    if (!fs::is_directory(folder)) return pictures;
    for (auto& e : fs::directory_iterator(folder)) pictures[e.path().filename().string()] = e.path();
    return pictures;
}

std::set<std::string> Names(const std::map<std::string, fs::path>& pictures) {
    std::set<std::string> names;
    for (auto& [name, file] : pictures) names.insert(name);
    return names;
}

std::string DemoServerConfig() { return (fs::path(std::getenv("PRELUDE_SOURCE_DIR")) / "content/demo/devserver.json").string(); }

}  // namespace

// One run through GLES, each screenshot's frame also drawn by the software renderer
// (--screenshots-software): two runs of the road need not reach a moment at the same game time.
TEST(GlesScreens, EveryDemoScreenshotIsTheSameThroughBothRenderers) {
    TempDir dir;
    DevServerProcess server({"--config", DemoServerConfig(), "--static", DemoContentTree().string()});
    ASSERT_GT(server.port(), 0);
    const fs::path network = server.WriteNetworkSetting(dir / "network.json");
    for (const std::string screen : {"1280x720", "2400x1080"}) {
        SCOPED_TRACE(screen);
        auto args = DemoRoad(dir, screen, network, screen);
        args.insert(args.end(), {"--renderer", "gles", "--screenshots-software", (dir / (screen + "-software")).string()});
        const ClientRun run = RunClient(args, dir / screen);
        ASSERT_EQ(run.exitCode, 4) << run.output;
        EXPECT_NE(run.output.find("Drawing through OpenGL ES"), std::string::npos) << run.output;
        const auto gles = Pictures(dir / (screen + "-shots")), software = Pictures(dir / (screen + "-software"));
        EXPECT_GE(gles.size(), 10u) << "the road took too few pictures to judge";
        EXPECT_EQ(Names(software), Names(gles));
        for (const auto& [name, file] : software) {
            SCOPED_TRACE(name);
            if (!gles.contains(name)) continue;
            auto a = ReadPng(file), b = ReadPng(gles.at(name));
            ASSERT_TRUE(a && b);
            const PixelDifference d = ComparePixels(*a, *b, kGlesTolerance);
            EXPECT_TRUE(SameToTheEye(d, *a)) << d;
        }
    }
}

// A driver that offers no EGL at all (here: none of the EGL vendor libraries found).
TEST(GlesScreens, WithoutAContextTheRunDrawsInSoftwareAndSaysSoOnce) {
    TempDir dir;
    const auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "3",
                                "--offline", "--renderer", "gles", "--screenshots", (dir / "shots").string()},
                               dir / "run", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    std::size_t lines = 0;
    for (std::size_t at = run.output.find("OpenGL ES cannot be used here"); at != std::string::npos;
         at = run.output.find("OpenGL ES cannot be used here", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << run.output;
    EXPECT_NE(run.output.find("drawing in software"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("EGL"), std::string::npos) << "the line names the EGL error: " << run.output;
    EXPECT_FALSE(Pictures(dir / "shots").empty());
}
