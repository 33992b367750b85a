/*
 * Drives the client's version check against a real dev server process, with faults and answers set
 * per case, and reads the outcome from the event stream. The server must be built first, since its
 * port goes into the network setting and, for the activation report, into the report host. Cases
 * with a dialog answer it through --answer and end with code 0; those without one run to the time
 * limit and end with 4. The later tests follow the road further: the signed activation report, the
 * store page and a network setting that can't be parsed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

// Returns copies in stream order. An event lacking the "event" member is treated as "" and left
// out.
std::vector<Json> Kind(const ClientRun& run, const std::string& kind) {
    std::vector<Json> out;
    for (auto& e : run.events)
        if (e.value("event", "") == kind) out.push_back(e);
    return out;
}

// Looks only at boot events, so a "stage" member on another kind doesn't count. It tells that the
// stage was reached, not when or how often.
bool HasStage(const ClientRun& run, const std::string& stage) {
    for (auto& e : Kind(run, "boot"))
        if (e["stage"] == stage) return true;
    return false;
}

// The words normal and null each occur once in this text, and the maintenance cases find and
// replace them. If either went missing, find would return npos and replace would throw.
const char* kAccepted = R"({"error_code": "ok", "server_status": "normal", "resources_version": "1", "notice": null,
  "public_ip": "127.0.0.1", "contents_open_version": 1,
  "adrs_list": {"gateway_adrs": "127.0.0.1:1", "cdn_android": "127.0.0.1:${port}"}})";

}  // namespace

// The client against the dev server program: each fault class and answer type shows its dialog,
// visible in the event stream, and an accepted answer takes the road to the gate.
TEST(PreludeVersionCheck, EachFaultAndAnswerGivesItsDialogOrReachesTheGate) {
    struct Row {
        const char* what;
        std::string version;               // the "version" member of the dev server's configuration
        std::vector<std::string> server;   // more dev server arguments
        std::vector<std::string> client;   // more client arguments
        std::string dialog;                // "": no dialog
        int exitCode;
        const char* stage;                 // a stage the road must reach, or nullptr
    };
    // The 6 is the length of "normal"; only the status changes and the rest stays an accepted
    // answer.
    std::string maintenance = std::string(kAccepted).replace(std::string(kAccepted).find("normal"), 6, "maintenance");
    // The position is looked up in the maintenance text, not in kAccepted: "maintenance" is 5
    // characters longer than "normal" and comes first, so null has moved by 5.
    std::string maintenanceNotice = std::string(maintenance).replace(maintenance.find("null"), 4, R"("Back at 10:00")");
    // The row with two faults gives the first a different route, so its 404 dialog proves that the
    // second flag was kept as well. An empty reply raises no dialog: the client gets to
    // version-check and stays until the limit. When maintenance comes with a notice, the notice
    // text itself stands in the dialog's id. Rows answered with *=1 and with *=2 both end in 0,
    // since either button of these dialogs leads to quitting.
    std::vector<Row> rows = {
        {"accepted", kAccepted, {}, {}, "", 4, "server-status-passed"},
        {"refused", kAccepted, {"--refuse"}, {"--answer", "*=2"}, "CM_SERVER_CONNECT_ERROR", 0, nullptr},
        {"reset", kAccepted, {"--fault", R"({"kind": "reset"})"}, {"--answer", "*=2"}, "CM_SERVER_RECV_ERROR", 0, nullptr},
        {"500", kAccepted, {"--fault", R"({"kind": "status", "status": 500})"}, {"--answer", "*=2"}, "CM_INTERNAL_ERROR", 0, nullptr},
        {"404", kAccepted, {"--fault", R"({"kind": "status", "status": 404})"}, {"--answer", "*=2"}, "CM_WRONG_APPROACH_ERROR", 0, nullptr},
        {"the second of two fault flags", kAccepted,
         {"--fault", R"({"route": "/elsewhere", "kind": "reset"})", "--fault", R"({"kind": "status", "status": 404})"},
         {"--answer", "*=2"}, "CM_WRONG_APPROACH_ERROR", 0, nullptr},
        {"empty reply", kAccepted, {"--fault", R"({"kind": "empty"})"}, {}, "", 4, "version-check"},
        {"never answers", kAccepted, {"--fault", R"({"kind": "never"})"}, {"--answer", "*=2"}, "CM_SERVER_CONNECT_ERROR", 0, nullptr},
        {"not JSON", R"({"raw": "<html></html>"})", {}, {"--answer", "*=2"}, "CM_SERVER_ANSWER_ERROR", 0, nullptr},
        {"rejected", R"({"error_code": "E_OLD", "server_status": "normal"})", {}, {"--answer", "*=1"}, "E_OLD", 0, nullptr},
        {"maintenance", maintenance, {}, {"--answer", "*=1"}, "UI_MAINTENANCE", 0, "server-status"},
        {"maintenance with a notice", maintenanceNotice, {}, {"--answer", "*=1"}, "Back at 10:00", 0, "server-status"},
        {"offline", kAccepted, {}, {"--offline", "--answer", "*=2"}, "UI_UPDATE_NOTREACHABLE", 0, nullptr},
    };
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        // The version text is pasted in as it is, so each row's text has to be valid JSON by
        // itself. Even the "not JSON" row wraps its HTML in a "raw" member.
        dir.Write("server.json", std::string(R"({"version": )") + row.version + "}");
        std::vector<std::string> serverArgs = {"--config", (dir / "server.json").string(), "--log", (dir / "requests.jsonl").string(),
                                              "--static", DemoContentTree().string()};
        serverArgs.insert(serverArgs.end(), row.server.begin(), row.server.end());
        // Each row gets its own server and folder, so a fault set for one row can't reach the
        // next.
        DevServerProcess server(serverArgs);
        ASSERT_GT(server.port(), 0);
        std::vector<std::string> args = {"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast",
                                         "--max-seconds", "60", "--network-setting",
                                         server.WriteNetworkSetting(dir / "network.json").string()};
        // The server is on the loopback: the network counts as there unless the row takes it away.
        if (std::find(row.client.begin(), row.client.end(), "--offline") == row.client.end()) args.push_back("--online");
        args.insert(args.end(), row.client.begin(), row.client.end());
        auto run = RunClient(args, dir.path());
        EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
        auto dialogs = Kind(run, "dialog");
        if (row.dialog.empty()) {
            EXPECT_TRUE(dialogs.empty());
        } else {
            // A failed ASSERT leaves the whole test, so the rows after this one don't run; the
            // trace names the row it stopped at.
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0]["id"], row.dialog);
        }
        // A null stage means that the row makes no claim about how far the boot went.
        if (row.stage) {
            EXPECT_TRUE(HasStage(run, row.stage)) << row.stage;
        }
    }
}

// After an accepted answer the client reports its activation; the dev server checks the report's
// signature with the secret of the demo build and keeps the event.
TEST(PreludeVersionCheck, AnAcceptedClientReportsItsActivation) {
    TempDir dir;
    // The signing secret comes from the build settings of the same package the client runs, so
    // both ends hold the same one even if the demo build changes.
    std::ifstream in(DemoPackage() / "resources/Settings/BuildSettings.json");
    Json settings = Json::parse(in);
    // kAccepted is parsed first so that it nests as an object; put in as text, it would be dumped
    // as one quoted string.
    Json config = {{"version", Json::parse(kAccepted)}, {"report_secret", settings["reportSigningSecret"]}};
    dir.Write("server.json", config.dump());
    // The --events file is the server's record of accepted reports, apart from the request log, so
    // a line in it means the report was taken.
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", (dir / "requests.jsonl").string(), "--events",
                             (dir / "analytics.jsonl").string(), "--static", DemoContentTree().string()});
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "30",
                          "--online", "--network-setting", server.WriteNetworkSetting(dir / "network.json").string(), "--report-host",
                          "http://127.0.0.1:" + std::to_string(server.port())},
                         dir.path());
    EXPECT_EQ(run.exitCode, 4) << run.output;
    std::ifstream events(dir / "analytics.jsonl");
    std::string line;
    // Only the first accepted event is looked at. Without a line there is nothing to parse, so the
    // test stops here.
    ASSERT_TRUE(std::getline(events, line)) << "no event accepted";
    Json event = Json::parse(line);
    EXPECT_EQ(event["event"], "Activation");
    EXPECT_EQ(event["game_tag"], settings["gameTag"]);
    // kAccepted sends this same address as public_ip.
    EXPECT_EQ(event["data"][0]["ip"], "127.0.0.1") << "the address the version server saw";
    std::ifstream log(dir / "data/logs/prelude.log");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    // The whole log is searched for the token's value as the build settings give it, so the check
    // doesn't depend on how a log line would be worded.
    EXPECT_EQ(text.find(settings["analyticsToken"].get<std::string>()), std::string::npos) << "the token is never logged";
}

TEST(PreludeVersionCheck, AStorePageRejectionOpensTheStoreThenQuits) {
    TempDir dir;
    dir.Write("server.json", R"({"version": {"error_code": "9735", "market_url": "market://details?id=prelude.demo"}})");
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", (dir / "requests.jsonl").string()});
    // Button 1 is pressed on whatever dialog the rejection raises; code 0 shows that the client
    // then quit by itself, well before the limit of 60.
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--fast", "--max-seconds", "60",
                          "--online", "--network-setting", server.WriteNetworkSetting(dir / "network.json").string(), "--answer", "*=1"},
                         dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    auto opened = Kind(run, "open_url");
    // Exactly one is expected, so a press that opened the page twice would fail. The address must
    // arrive just as the server sent it.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], "market://details?id=prelude.demo");
}

TEST(PreludeVersionCheck, AnUnusableNetworkSettingIsAUsageError) {
    TempDir dir;
    // The array is never closed, so the file exists but doesn't parse. That gives code 2, as for a
    // bad argument, and not the 3 of a broken package.
    dir.Write("network.json", "[1, 2");
    auto run = RunClient({"--package", DemoPackage().string(), "--data", (dir / "data").string(), "--network-setting",
                          (dir / "network.json").string()},
                         dir.path());
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find("network.json"), std::string::npos) << run.output;
}
