/*
 * Runs the client on a package whose boot road raises dialogs, and checks how --answer rules press
 * their buttons. RunPopup lays out the package, starts a local server and runs the client against
 * it; Kind then picks the dialog, press or progress events out of the result for the tests to
 * compare. Confirming the first dialog runs the boot road again up to a second one, cancelling
 * quits with 0, and a dialog that no rule answers stays until the time limit ends the run with 4.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

// The demo package with the popup package's files laid over it: the demo's templates, pictures
// and string table, and a boot road that raises two dialogs through CreatePopup.
std::filesystem::path PopupPackage(const TempDir& dir) {
    auto package = dir / "package";
    namespace fs = std::filesystem;
    fs::copy(DemoPackage(), package, fs::copy_options::recursive);
    // The demo has to be copied first, and this copy needs overwrite_existing: without it,
    // fs::copy throws on a file that both packages have. The first copy lacks that option, so a
    // second call with the same TempDir would throw; each run needs a folder of its own.
    fs::copy(SourcePath("tests/e2e/packages/popup"), package, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    return package;
}

// Keeps the order of the run, so the tests can match the first press with the first dialog. The
// default "" lets an event without that field be passed over.
std::vector<Json> Kind(const ClientRun& run, const std::string& kind) {
    std::vector<Json> out;
    for (auto& e : run.events)
        if (e.value("event", "") == kind) out.push_back(e);
    return out;
}

// The version server accepts, so that only the preview's dialogs show.
ClientRun RunPopup(const TempDir& dir, std::vector<std::string> extra, const std::string& maxSeconds = "30") {
    dir.Write("server.json", R"({"version": {"error_code": "ok", "server_status": "normal", "resources_version": "1", "adrs_list": {"cdn_android": "127.0.0.1:${port}"}}})");
    // The server is a local object, so it lives until RunClient has returned and can answer for
    // the whole run.
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", (dir / "requests.jsonl").string(), "--static",
                             DemoContentTree().string()});
    std::vector<std::string> args{"--package", PopupPackage(dir).string(), "--data", (dir / "data").string(), "--fast",
                                  "--max-seconds", maxSeconds, "--online", "--network-setting",
                                  server.WriteNetworkSetting(dir / "network.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunClient(args, dir.path());
}

}  // namespace

TEST(PreludePopup, AnswersPressTheDialogsTheBootRoadRaisesAndTheEventsTellWhatWasShown) {
    TempDir dir;
    auto run = RunPopup(dir, {"--answer", "UI_UPDATE_NOTREACHABLE=1", "--answer", "UI_UPDATE_FILE=2", "--screenshots",
                         (dir / "shots").string()});
    ASSERT_EQ(run.exitCode, 0) << "the second dialog's cancel quits\n" << run.output;

    auto dialogs = Kind(run, "dialog");
    auto presses = Kind(run, "press");
    // The counts are asserted, not just expected, because the lines below index both lists.
    ASSERT_EQ(dialogs.size(), 2u);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(dialogs[0]["id"], "UI_UPDATE_NOTREACHABLE");
    EXPECT_EQ(dialogs[0]["type"], "ConfirmCancel");
    EXPECT_EQ(dialogs[0]["text"], "网络未连接，请检查网络设置后重试。") << "markup removed";
    // Answers count the buttons from 1 in this order: "=1" presses 确定 and "=2" presses 取消.
    EXPECT_EQ(dialogs[0]["buttons"], Json::array({"确定", "取消"}));
    EXPECT_EQ(presses[0]["id"], "UI_UPDATE_NOTREACHABLE");
    EXPECT_EQ(presses[0]["button"], 1);
    EXPECT_EQ(presses[0]["frame"].get<int>(), dialogs[0]["frame"].get<int>() + 1) << "pressed on the frame after it shows";

    // The retry ran the boot road again, whose next step raised the download question.
    EXPECT_EQ(dialogs[1]["id"], "UI_UPDATE_FILE");
    EXPECT_EQ(dialogs[1]["text"], "发现新的资源更新（12.50 MB），是否立即下载？\n建议在Wi-Fi环境下下载。");
    EXPECT_EQ(presses[1]["button"], 2);
    EXPECT_GT(dialogs[1]["frame"].get<int>(), presses[0]["frame"].get<int>());
    // The splash-done stage comes once for each pass of the road: the first pass ends at the
    // network dialog, the second at the download question.
    EXPECT_EQ(std::count_if(run.events.begin(), run.events.end(), [](const Json& e) { return e.value("stage", "") == "splash-done"; }), 2)
        << "the boot road ran twice";

    // The loading screen in its boot form showed 0% with no size line, once per preparation.
    auto progress = Kind(run, "progress");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front()["percent"], 0);
    EXPECT_EQ(progress.front()["size"], "");

    EXPECT_EQ(run.events.back()["event"], "quit");
    EXPECT_EQ(run.events.back()["code"], 0);
    // Each picture with a dialog's name adds 1, as the comparison yields a bool. Two dialogs were
    // shown, so two are expected.
    int dialogShots = 0;
    for (auto& file : std::filesystem::directory_iterator(dir / "shots"))
        dialogShots += file.path().filename().string().find("-dialog-UI_UPDATE_") != std::string::npos;
    EXPECT_EQ(dialogShots, 2);
}

TEST(PreludePopup, AWildcardAnswersAnyDialogAndWithoutOneTheDialogWaits) {
    struct Row {
        std::vector<std::string> answers;
        int exitCode;
        std::size_t presses;
    };
    // In the second row the rule for UI_UPDATE_FILE doesn't fit the dialog shown, so the wildcard
    // after it presses button 2 and the run quits. In the last two rows nothing fits: no press
    // comes and the run lasts to its 30 s limit.
    for (const Row& row : {Row{{"--answer", "*=2"}, 0, 1}, Row{{"--answer", "UI_UPDATE_FILE=1", "--answer", "*=2"}, 0, 1},
                           Row{{"--answer", "OTHER_ID=1"}, 4, 0}, Row{{}, 4, 0}}) {
        SCOPED_TRACE(row.answers.empty() ? "no rule" : row.answers.back());
        TempDir dir;
        auto run = RunPopup(dir, row.answers, "30");
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        auto dialogs = Kind(run, "dialog");
        // One dialog in every row: cancelling quits before the road can raise the second, and an
        // unanswered dialog holds the road where it is.
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0]["id"], "UI_UPDATE_NOTREACHABLE");
        EXPECT_EQ(Kind(run, "press").size(), row.presses);
    }
}

TEST(PreludePopup, AMalformedAnswerIsAUsageError) {
    // Each rule breaks the ID=button form in its own way: a button number that is out of range, an
    // empty ID, no "=" at all, and a button that isn't a number.
    for (const char* rule : {"UI_UPDATE_FILE=3", "=1", "UI_UPDATE_FILE", "UI_UPDATE_FILE=yes"}) {
        SCOPED_TRACE(rule);
        TempDir dir;
        auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--answer", rule}, dir.path());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.output.find("--answer"), std::string::npos) << run.output;
    }
}
