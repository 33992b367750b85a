// The scenes after the boot scene: one that cannot be loaded ends the run loudly, and the
// picture of one that loads shows the scene, not the cover the change hid it under.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/image/Png.h"
#include "tests/e2e/GameContent.h"

using namespace prelude;
using namespace prelude::test;
namespace fs = std::filesystem;

TEST(SceneLoads, ASceneNamingAComponentTypeTheModuleLacksEndsAHeadlessRunWithExit3) {
    TempDir dir;
    // The module of version 1 with a login scene that wants a type no module registers.
    GameVariant variant = BuildGameVariant(dir, "variant",
                                           GameModuleBundles(1) + "patch scene.scene\n  scene 2_login lacking.json\n", DemoSigningKey(),
                                           {{"lacking.json", R"({"objects": [{"name": "Login", "components": [{"type": "GameLoginPanel"}]}]})"}});
    // A variant that failed to build would make the run below fail for another reason, so the
    // tool's own output is shown and the test stops here.
    ASSERT_EQ(variant.exitCode, 0) << ReadAll(dir / "variant-tool.txt");
    GameServer server(dir, "v1", variant.server, "1");
    auto run = RunClient(RoadArgs(dir, variant.package, dir / "data", server), dir / "run");

    // 3 is the exit code of a scene that cannot be loaded; the runs further down, whose scenes
    // load, end with 4.
    EXPECT_EQ(run.exitCode, 3) << run.output;
    // The module did load, so the missing type is the scene's fault and not the result of a module
    // that never registered anything.
    ASSERT_FALSE(FindEvent(run, {{"event", "boot"}, {"stage", "module-loaded"}}).is_null()) << run.output;
    Json failed = FindEvent(run, {{"event", "scene-failed"}, {"name", "2_login"}, {"type", "GameLoginPanel"}});
    ASSERT_FALSE(failed.is_null()) << run.output;
    // The same reason has to reach three places: the event, the process output and the log file in
    // the data folder.
    EXPECT_NE(failed.value("error", "").find("unknown component type 'GameLoginPanel'"), std::string::npos) << failed.dump();
    EXPECT_NE(run.output.find("unknown component type 'GameLoginPanel'"), std::string::npos) << run.output;
    EXPECT_NE(ReadAll(dir / "data/logs/prelude.log").find("unknown component type 'GameLoginPanel'"), std::string::npos);
    // The quit event carries the code the process returned; the default of -1 keeps an event
    // without a code from passing.
    EXPECT_EQ(FindEvent(run, {{"event", "quit"}}).value("code", -1), 3);
}

namespace {

// The share of a picture's pixels that differ from its first one.
double VariedShare(const Image& picture) {
    // Only the first three bytes of each pixel are compared with those of the top left one, so a
    // difference in alpha alone does not count. A picture of one colour gives 0.
    long varied = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) varied += !std::equal(picture.At(x, y), picture.At(x, y) + 3, picture.At(0, 0));
    // At 320x180 there are 57600 pixels, so the tests' bound of 0.05 asks for more than 2880 that
    // differ. An empty picture gives 0/0, which is not a number and fails that bound too.
    return double(varied) / (double(picture.width()) * picture.height());
}

}  // namespace

TEST(SceneLoads, TheLoginScenesPictureIsTakenOnceTheCoverHasLifted) {
    TempDir dir;
    GameServer server(dir, "v1", DemoContentTree(), "1");
    auto args = RoadArgs(dir, DemoPackage(), dir / "data", server, "12");
    args.insert(args.end(), {"--screenshots", (dir / "shots").string(), "--screen", "320x180"});
    auto run = RunClient(args, dir / "run");
    ASSERT_EQ(run.exitCode, 4) << run.output;
    // The scene was reached, so a missing or plain picture below is a fault of the picture and not
    // of the road to the scene.
    ASSERT_FALSE(FindEvent(run, {{"event", "scene"}, {"name", "2_login"}}).is_null()) << run.output;

    // The file names have something before the scene's part, so the match is on the ending. The
    // path stays empty when no picture matches.
    fs::path login;
    for (auto& entry : fs::directory_iterator(dir / "shots"))
        if (entry.path().filename().string().ends_with("-scene-2_login.png")) login = entry.path();
    ASSERT_FALSE(login.empty()) << "no picture of the login scene";
    auto image = ReadPng(login);
    ASSERT_TRUE(image) << login;
    EXPECT_GT(VariedShare(*image), 0.05) << login.filename() << " is one colour: the cover hid everything";
}

TEST(SceneLoads, WithoutAModuleTheRoadEndsOnTheLoadingScreen) {
    TempDir dir;
    GameVariant none = BuildGameVariant(dir, "none", "");
    ASSERT_EQ(none.exitCode, 0) << ReadAll(dir / "none-tool.txt");
    GameServer server(dir, "none", none.server, "1");
    auto args = RoadArgs(dir, none.package, dir / "data", server, "12");
    args.insert(args.end(), {"--screenshots", (dir / "shots").string(), "--screen", "320x180"});
    auto run = RunClient(args, dir / "run");
    // The run must end as an ordinary one does, not with the 3 of a failed scene, and must have
    // got past the server status; otherwise the last picture could come from an earlier stop.
    ASSERT_EQ(run.exitCode, 4) << run.output;
    ASSERT_FALSE(FindEvent(run, {{"event", "boot"}, {"stage", "server-status-passed"}}).is_null()) << run.output;
    fs::path last;
    for (auto& entry : fs::directory_iterator(dir / "shots"))
        if (entry.path().filename().string().ends_with("-end.png")) last = entry.path();
    // The path is still empty when no name matched, so the message below stands for a missing
    // picture as well as an unreadable one.
    auto end = ReadPng(last);
    ASSERT_TRUE(end) << "no picture of the end";
    EXPECT_GT(VariedShare(*end), 0.05) << "the screen went black where the module would have taken over";
}
