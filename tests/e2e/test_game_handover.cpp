// The end of the boot road as a player meets it: `prelude` against `prelude-devserver`, handing
// over to the demo game's module and its login scene, or stopping when the module is missing or
// cannot be trusted.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "tests/e2e/GameContent.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

// Used both to answer the dialog on the command line and to find its event, so the two cannot
// drift apart.
constexpr const char* kRefusedId = "UI_UPDATE_MODULE_INVALID";

// Tells only that the text occurs somewhere in the output, not when or how often.
bool Logged(const ClientRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

// The login scene of the demo game ran, with the module of this version.
void ExpectLoginScene(const ClientRun& run, int moduleVersion) {
    EXPECT_FALSE(FindEvent(run, {{"event", "boot"}, {"stage", "module-loaded"}, {"module", "GameLogic.so"}}).is_null()) << run.output;
    EXPECT_FALSE(FindEvent(run, {{"event", "scene"}, {"name", "2_login"}}).is_null()) << run.output;
    // A fatal failure here leaves this helper only; the calling test goes on with its next line.
    Json shown = FindEvent(run, {{"event", "game"}, {"page", "login"}});
    ASSERT_FALSE(shown.is_null()) << run.output;
    // The number comes from the login page's own event, so it tells which build is running, where
    // the module-loaded event above is matched by file name alone.
    EXPECT_EQ(shown["module"], moduleVersion);
    EXPECT_TRUE(Logged(run, "LoadMetadataForAOTAssembly:GameLogic.interface. mode:SuperSet ret:0")) << run.output;
    EXPECT_TRUE(EventsOf(run, "dialog").size() <= 1u) << "only the patch's size question may be asked";
}

// Each version gets its own server and data folder, so version 2 is reached from the package and
// not from what the version 1 row installed. Within a row both starts share the same arguments,
// and so the same data folder: the first installs and updates, the second must find everything in
// place.
TEST(GameHandover, EachStartReachesTheLoginSceneWithTheModuleOfTheInstalledVersion) {
    TempDir dir;
    struct Row {
        std::string resourcesVersion;
        int moduleVersion;
    };
    for (const Row& row : {Row{"1", 1}, Row{"2", 2}}) {
        SCOPED_TRACE("resources version " + row.resourcesVersion);
        GameServer server(dir, "v" + row.resourcesVersion, DemoContentTree(), row.resourcesVersion);
        auto args = RoadArgs(dir, DemoPackage(), dir / ("data-" + row.resourcesVersion), server);

        auto first = RunClient(args, dir / ("first-" + row.resourcesVersion));
        EXPECT_EQ(first.exitCode, 4) << first.output;
        ExpectLoginScene(first, row.moduleVersion);

        auto second = RunClient(args, dir / ("second-" + row.resourcesVersion));
        EXPECT_EQ(second.exitCode, 4) << second.output;
        // The default of -1 keeps an event without the field from passing as zero downloads.
        EXPECT_EQ(FindEvent(second, {{"event", "boot"}, {"stage", "patched"}}).value("downloaded", -1), 0) << "nothing left to update";
        ExpectLoginScene(second, row.moduleVersion);
    }
}

// The quit-only dialog, the line naming the module and why, and no login scene.
struct Refusal {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    std::string what;
    std::string reason;  // as the error line gives it
    // Called from the test body with that test's folder, so registering the cases builds nothing
    // and the variant's files last as long as the test.
    std::function<GameVariant(const TempDir&)> build;
};

class RefusedModuleRoad : public ::testing::TestWithParam<Refusal> {};

// Each case differs only in how its variant is built and in the reason logged. The variant
// supplies both the package and the server's content, so the road meets the same bad module
// whether it comes shipped or downloaded.
TEST_P(RefusedModuleRoad, EndsInAQuitOnlyDialogAndNeverRunsTheModule) {
    TempDir dir;
    GameVariant variant = GetParam().build(dir);
    // Stops here when the build failed, since the client's refusal would then say nothing about
    // the signature.
    ASSERT_EQ(variant.exitCode, 0) << ReadAll(dir / "variant-tool.txt");
    GameServer server(dir, "v1", variant.server, "1");
    auto args = RoadArgs(dir, variant.package, dir / "data", server);
    // Presses the dialog's first button. The exit code of 0 below, where a run that reaches its
    // time limit gives 4, shows that this press ended the run.
    args.insert(args.end(), {"--answer", std::string(kRefusedId) + "=1"});

    auto run = RunClient(args, dir / "run");
    EXPECT_EQ(run.exitCode, 0) << "the dialog's one button quits\n" << run.output;
    EXPECT_TRUE(Logged(run, "module GameLogic.so not loaded: " + GetParam().reason)) << run.output;
    Json dialog = FindEvent(run, {{"event", "dialog"}, {"id", kRefusedId}});
    ASSERT_FALSE(dialog.is_null()) << run.output;
    EXPECT_EQ(dialog["type"], "Quit");
    EXPECT_EQ(dialog["buttons"].size(), 1u) << dialog.dump();
    EXPECT_FALSE(FindEvent(run, {{"event", "boot"}, {"stage", "module-refused"}}).is_null());
    EXPECT_TRUE(FindEvent(run, {{"event", "boot"}, {"stage", "module-loaded"}}).is_null());
    EXPECT_TRUE(FindEvent(run, {{"event", "scene"}, {"name", "2_login"}}).is_null());
    // A missing module-loaded event does not prove that no code ran, so the line the module itself
    // prints is looked for as well.
    EXPECT_FALSE(Logged(run, "demo game module version")) << "the module's entry point ran";
}

// The signature the demo build packed beside its version 1 module.
std::string ShippedSignature() {
    // The bundle is a zip archive whose bundle.json maps asset names to archive entries. The
    // signature therefore takes two reads: one to find its entry, one to print that entry's bytes.
    fs::path bundle = DemoPackage() / "streaming/bundle_1/dlls.hotupdate";
    Json header = Json::parse(RunOutput("unzip -p '" + bundle.string() + "' bundle.json"));
    for (auto& asset : header["assets"])
        if (asset["name"] == "GameLogic.so.sig") return RunOutput("unzip -p '" + bundle.string() + "' '" + asset["entry"].get<std::string>() + "'");
    // Reached when the bundle lists no asset named GameLogic.so.sig.
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Signatures, RefusedModuleRoad,
    ::testing::Values(
        Refusal{"unsigned", "it is not signed",
                [](const TempDir& dir) { return BuildGameVariant(dir, "variant", GameModuleBundles(1), fs::path()); }},
        Refusal{"signed_with_another_key", "its signature does not verify (the module was altered or signed with another key)",
                [](const TempDir& dir) {
                    // A fresh key pair, made for this test alone. The module is properly signed
                    // with its private half, but the public half is handed to nothing else, so the
                    // client has no key that matches.
                    fs::path key = dir / "other.key";
                    RunBundleTool("keygen --private '" + key.string() + "' --public '" + (dir / "other.pub").string() + "'", dir / "keygen.txt");
                    return BuildGameVariant(dir, "variant", GameModuleBundles(1), key);
                }},
        Refusal{"altered_after_signing", "its signature does not verify (the module was altered or signed with another key)",
                [](const TempDir& dir) {
                    // The shipped signature of version 1 beside the bytes of another build.
                    std::string bundles = "bundle dlls.hotupdate\n  bytes GameLogic.so modules/v2/GameLogic.so\n"
                                          "  bytes GameLogic.so.sig shipped.sig\n";
                    // The last argument supplies the content of shipped.sig, which the bundle text
                    // names as the signature. The signature is genuine, but it was made for
                    // version 1 while the module's bytes are version 2's, so only a check over the
                    // bytes can tell.
                    return BuildGameVariant(dir, "variant", bundles, fs::path(), {{"shipped.sig", ShippedSignature()}});
                }}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.what; });

// Each half has its own variant, server and data folder, and the first server is gone before the
// second starts.
TEST(GameHandover, WithoutAModuleTheRoadStopsQuietlyAndWithoutMetadataTheModuleStillRuns) {
    TempDir dir;
    {
        // An empty bundle list leaves out dlls.hotupdate, the bundle that carries the module.
        GameVariant none = BuildGameVariant(dir, "none", "");
        ASSERT_EQ(none.exitCode, 0);
        GameServer server(dir, "none", none.server, "1");
        auto run = RunClient(RoadArgs(dir, none.package, dir / "data-none", server, "20"), dir / "none-run");
        EXPECT_EQ(run.exitCode, 4) << "the road waits on the loading screen until the time limit\n" << run.output;
        EXPECT_TRUE(Logged(run, "没有找到AB:GameAsset/bundle_1/dlls.hotupdate")) << run.output;
        EXPECT_TRUE(EventsOf(run, "dialog").empty()) << run.output;
        // Shows that the road got past the server's status, so the stop is due to the missing
        // module and not to an earlier failure.
        EXPECT_FALSE(FindEvent(run, {{"event", "boot"}, {"stage", "server-status-passed"}}).is_null());
        EXPECT_TRUE(FindEvent(run, {{"event", "boot"}, {"stage", "module-loaded"}}).is_null());
        EXPECT_TRUE(FindEvent(run, {{"event", "scene"}, {"name", "2_login"}}).is_null());
        EXPECT_FALSE(Logged(run, "LoadMetadataForAOTAssembly")) << run.output;
    }
    {
        // The bundle holds the module without GameLogic.interface. ExpectLoginScene demands the
        // metadata line for that file, so this half checks the login event itself.
        GameVariant bare = BuildGameVariant(dir, "bare", "bundle dlls.hotupdate\n  code GameLogic.so modules/v1/GameLogic.so\n");
        ASSERT_EQ(bare.exitCode, 0);
        GameServer server(dir, "bare", bare.server, "1");
        auto run = RunClient(RoadArgs(dir, bare.package, dir / "data-bare", server, "20"), dir / "bare-run");
        EXPECT_FALSE(Logged(run, "LoadMetadataForAOTAssembly")) << run.output;
        EXPECT_FALSE(FindEvent(run, {{"event", "game"}, {"page", "login"}, {"module", 1}}).is_null()) << run.output;
    }
}

TEST(GameHandover, AStartKilledDuringTheUpdateIsFollowedByOneThatReachesTheLoginScene) {
    TempDir dir;
    // Delaying the module's bundle by a second keeps the update unfinished long enough for the
    // kill to land inside it.
    GameServer server(dir, "slow", DemoContentTree(), "2", R"([{"route": "dlls.hotupdate", "kind": "delay", "seconds": 1}])");
    auto args = RoadArgs(dir, DemoPackage(), dir / "data", server, "60");

    pid_t pid = StartClient(args, dir / "killed.txt");
    bool exited = false;
    // Polls every 2 ms until the log shows a bundle request or the client has ended. The exit is
    // checked only while the log shows none, and a client found ended is already reaped; the
    // assertion below then returns before its stale pid could be signalled.
    while (RequestedBundles(server.log, "/android/2/bundle_1/").empty() && !(exited = waitpid(pid, nullptr, WNOHANG) == pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(exited) << "the update finished before a bundle was answered\n" << ReadAll(dir / "killed.txt");
    kill(pid, SIGKILL);
    // The killed client must be gone before the restart opens the same data folder.
    waitpid(pid, nullptr, 0);

    auto restart = RunClient(args, dir / "restart");
    EXPECT_EQ(restart.exitCode, 4) << restart.output;
    // Here the default is 0, so a missing field fails the comparison. A positive count shows that
    // the kill left work to do.
    EXPECT_GT(FindEvent(restart, {{"event", "boot"}, {"stage", "patched"}}).value("downloaded", 0), 0) << "the restart finishes the update";
    ExpectLoginScene(restart, 2);
}

}  // namespace

TEST(GameHandover, PressesDriveTheLoginSceneHeadlessInTheDevicesLanguage) {
    TempDir dir;
    GameServer server(dir, "v1", DemoContentTree(), "1");
    auto args = RoadArgs(dir, DemoPackage(), dir / "data", server);
    // Three presses with three fates: the login button exists and is pressed, the logout is set
    // for game time 50, which this run does not reach, and the last path matches no object.
    args.insert(args.end(), {"--language", "ko_KR", "--answer", "DEMO_LOGIN_ANSWER=1", "--press", "UI Root/LoginPanel/LoginButton", "--press",
                             "UI Root/WelcomePanel/LogoutButton@50", "--press", "UI Root/Nowhere"});
    auto run = RunClient(args, dir / "run");
    EXPECT_EQ(run.exitCode, 4) << run.output;
    Json login = FindEvent(run, {{"event", "dialog"}, {"id", "DEMO_LOGIN_ANSWER"}});
    ASSERT_FALSE(login.is_null()) << run.output;
    // The Korean text proves that the language given on the command line reached the game's own
    // dialog.
    EXPECT_NE(login["text"].get<std::string>().find("로그인했습니다"), std::string::npos) << login.dump();
    std::vector<std::string> pressed;
    // Dialog buttons are reported as press events too, with an id and a button number, so only
    // events with a path count as pressed objects.
    for (const Json& e : EventsOf(run, "press"))
        if (e.contains("path")) pressed.push_back(e["path"]);
    // Comparing the whole list also proves that neither of the other two presses happened.
    EXPECT_EQ(pressed, std::vector<std::string>{"UI Root/LoginPanel/LoginButton"}) << "the logout waits for a time past the run's end";
    EXPECT_FALSE(FindEvent(run, {{"event", "press"}, {"id", "DEMO_LOGIN_ANSWER"}, {"button", 1}}).is_null());
    // A press that could not be made is reported in the output with its reason, and the run still
    // exits with 4.
    EXPECT_TRUE(Logged(run, "--press UI Root/WelcomePanel/LogoutButton@50: the run ended before that game time")) << run.output;
    EXPECT_TRUE(Logged(run, "--press UI Root/Nowhere: no active object had this path")) << run.output;
}
