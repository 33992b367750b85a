#include <gtest/gtest.h>

#include "engine/net/Reachability.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/launcher/VersionAnswer.h"
#include "framework/launcher/VersionServerExchange.h"
#include "framework/net/CommonCode.h"
#include "tests/framework/VersionServerBoot.h"

using namespace prelude;
using prelude::test::AcceptedAnswer;
using prelude::test::Json;
using prelude::test::VersionServerBoot;

namespace {

// Json::array keeps the single fault inside a list; bare nested braces could be taken for an
// object instead. A fault without "first" is not limited to the opening requests.
Json WithFault(Json fault, Json answer = AcceptedAnswer()) {
    return {{"version", std::move(answer)}, {"faults", Json::array({std::move(fault)})}};
}

// Keeps order and duplicates, so comparing the result with a one-element vector also proves that
// no second dialog appeared.
std::vector<std::string> Ids(const std::vector<Json>& dialogs) {
    std::vector<std::string> ids;
    for (auto& d : dialogs) ids.push_back(d["id"]);
    return ids;
}

}  // namespace

// Each transport fault on the first request: its dialog, then the retry button asks again and
// the second answer (without the fault) lets the road on to the gate.
TEST(VersionCheck, EveryErrorRowShowsItsDialogAndRetryAsksAgain) {
    // `dialog` is a prefix of the expected id, not the whole of it, because curl's own message
    // goes on with the number of missing bytes.
    struct Row {
        const char* what;
        Json fault;
        std::string dialog;
    };
    std::vector<Row> rows = {
        {"reset", {{"kind", "reset"}, {"first", 1}}, "CM_SERVER_RECV_ERROR"},
        {"500", {{"kind", "status"}, {"status", 500}, {"first", 1}}, "CM_INTERNAL_ERROR"},
        {"404", {{"kind", "status"}, {"status", 404}, {"first", 1}}, "CM_WRONG_APPROACH_ERROR"},
        {"503: the error text itself", {{"kind", "status"}, {"status", 503}, {"first", 1}}, "HTTP/1.1 503 Service Unavailable"},
        {"truncated: curl's own text", {{"kind", "truncate"}, {"first", 1}}, "transfer closed with"},
    };
    for (auto& row : rows) {
        // A new server per row starts its request count at zero, so "first": 1 hits this row's
        // first request and the retry gets the plain accepted answer.
        VersionServerBoot b(WithFault(row.fault));
        Log::ClearCapture();
        b.Start({{"*", 1}});
        // Stops at the dialog, before the scripted press has led anywhere. The stage name is the
        // other way out, for a run in which no dialog comes up.
        b.RunToDialogOr("server-status");
        auto dialogs = b.Dialogs();
        ASSERT_EQ(dialogs.size(), 1u) << row.what;
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with".
        EXPECT_EQ(dialogs[0]["id"].get<std::string>().rfind(row.dialog, 0), 0u) << row.what << ": " << dialogs[0]["id"];
        EXPECT_EQ(dialogs[0]["type"], "ConfirmCancel") << row.what;
        EXPECT_TRUE(b.RunUntil([&] { return b.HasStage("server-status-passed"); })) << row.what << ": the retry is accepted";
        // One failed request plus one retry. A third would mean that the check repeats itself
        // without the button being pressed.
        EXPECT_EQ(b.VersionRequests().size(), 2u) << row.what;
    }
}

TEST(VersionCheck, RefusedConnectionsOfferRetryAndQuitQuits) {
    VersionServerBoot b(Json{{"version", AcceptedAnswer()}});
    // Nothing listens on this port, so the connection is refused and the boot's own server is
    // never asked.
    b.PointAt(devserver::DevServer::UnusedPort());
    // Button 2 of a ConfirmCancel dialog quits here; button 1 would ask again and meet the same
    // refusal.
    b.Start({{"CM_SERVER_CONNECT_ERROR", 2}});
    EXPECT_TRUE(b.RunUntil([&] { return b.h.world().application().quitRequested; }));
    EXPECT_EQ(Ids(b.Dialogs()), std::vector<std::string>{"CM_SERVER_CONNECT_ERROR"});
    ASSERT_EQ(b.h.Events("press").size(), 1u);
    EXPECT_EQ(b.h.Events("press")[0]["button"], 2);
}

TEST(VersionCheck, AnEmptyReplyEndsTheRoadWithoutADialog) {
    VersionServerBoot b(WithFault({{"kind", "empty"}}));
    b.Start();
    // Both conditions are needed: the server can list the request before the client has finished
    // handling the reply.
    EXPECT_TRUE(b.RunUntil([&] { return b.server.Requests().size() == 1 && NetworkThread::InFlight() == 0; }));
    // The condition never holds, so this just lets 120 more frames pass, in which a late dialog,
    // stage or second request would show up. The false result is expected and ignored.
    b.RunUntil([] { return false; }, 120);
    EXPECT_TRUE(b.Dialogs().empty());
    EXPECT_FALSE(b.HasStage("version-accepted"));
    EXPECT_EQ(b.server.Requests().size(), 1u);
}

TEST(VersionCheck, NoAnswerIn30SecondsOfGameTimeIsAConnectError) {
    // Half-second frames add up exactly: at 30 s the check waits one more frame.
    VersionServerBoot b(WithFault({{"kind", "never"}}), 0.5);
    b.waitForNetwork = false;
    b.Start();
    // Negative means "not seen yet", since 0 is a possible game time.
    double sentAt = -1, popupAt = -1;
    // Runs at the end of each frame and keeps the first moment the dialog exists, which polling
    // after the run could not tell. It holds the locals by reference, so the world may be stepped
    // only while they are in scope. With 0.5 s frames the expected gap of 30 s is 60 frames.
    b.h.world().AddFrameHook(FramePhase::EndOfFrame, [&] {
        if (sentAt < 0)
            for (auto& e : b.h.Events("boot"))
                if (e["stage"] == "version-check") sentAt = e["t"];
        if (popupAt < 0 && b.h.world().FindObjectOfType<CommonDialog>()) popupAt = b.h.time();
    });
    ASSERT_TRUE(b.RunUntil([&] { return !b.Dialogs().empty(); }));
    // The request goes out while the frame's finished reads are delivered (the installation's
    // last one), so the frame it is sent in counts whole.
    EXPECT_DOUBLE_EQ(popupAt - sentAt, 30.0);
    EXPECT_EQ(b.Dialogs()[0]["id"], "CM_SERVER_CONNECT_ERROR");
    EXPECT_EQ(b.Dialogs()[0]["type"], "ConfirmCancel");
}

TEST(VersionCheck, TheRequestIsTheFormTheServerExpectsAndTheUrlIsLogged) {
    VersionServerBoot b(Json{{"version", AcceptedAnswer()}});
    // Drops earlier log lines, so the match at the end of the test has to come from this run.
    Log::ClearCapture();
    b.Start();
    ASSERT_TRUE(b.RunUntil([&] { return b.HasStage("version-accepted"); }));
    auto requests = b.VersionRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // Compared literally, double slash included: code that tidied the joined URL would change what
    // the server is asked for.
    EXPECT_EQ(requests[0].path, "/app//version");
    // The body is compared as one string, so the order of the form fields counts as well as their
    // values.
    EXPECT_EQ(requests[0].body, "os=android&req_cli_ver=1.4.2");
    // The captured line must be at Error level; logging the same text at a lower level would fail
    // here.
    EXPECT_TRUE(Log::Contains("=========== checkUpdateURL = " + b.server.url() + "/app//version", LogLevel::Error));
}

TEST(VersionCheck, AcceptedAnswersStoreTheEndpointsWithTheSettingsScheme) {
    // `setting` is a raw JSON fragment added to the network setting, which is why it starts with a
    // comma. `match` is the one expected address without a scheme.
    struct Row {
        const char* what;
        std::string setting;
        Json answer;
        std::string gateway, cdn, pvpInfo, match, download;
    };
    Json noGatewayNoCdn = AcceptedAnswer();
    noGatewayNoCdn["adrs_list"].erase("gateway_adrs");
    noGatewayNoCdn["adrs_list"].erase("cdn_android");
    // An answer without an error code counts as accepted, just like one that reports success.
    Json noErrorCode = AcceptedAnswer();
    noErrorCode.erase("error_code");
    std::vector<Row> rows = {
        {"plain", "", AcceptedAnswer(), "http://gw.test:8400", "http://cdn.test:20000/android", "http://info.test:10500", "pvp.test:37500",
         "http://cdn.test:20000/android"},
        {"missing keys", "", noGatewayNoCdn, "http://", "http:///android", "http://info.test:10500", "pvp.test:37500", "http:///android"},
        {"no error code", "", noErrorCode, "http://gw.test:8400", "http://cdn.test:20000/android", "http://info.test:10500", "pvp.test:37500",
         "http://cdn.test:20000/android"},
        {"forced content server", R"(, "forceUseURL": true, "forceCDNURL": "http://127.0.0.1:9/forced")", AcceptedAnswer(),
         "http://gw.test:8400", "http://127.0.0.1:9/forced", "http://info.test:10500", "pvp.test:37500", "http://127.0.0.1:9/forced"},
    };
    for (auto& row : rows) {
        VersionServerBoot b(Json{{"version", row.answer}});
        b.PointAt(b.server.port(), row.setting);
        b.Start();
        // The endpoints are stored once the answer is accepted; the content server these rows
        // name does not exist.
        ASSERT_TRUE(b.RunUntil([&] { return b.HasStage("version-accepted"); })) << row.what;
        EXPECT_EQ(TNetworkData::gatewayAddress(), row.gateway) << row.what;
        // A forced content URL replaces the whole address: the "/android" ending is not added to
        // it.
        EXPECT_EQ(TNetworkData::cdnURL(), row.cdn) << row.what;
        EXPECT_EQ(TNetworkData::pvpInfoURL(), row.pvpInfo) << row.what;
        EXPECT_EQ(TNetworkData::matchServerPVPURL(), row.match) << row.what;
        EXPECT_EQ(TNetworkData::loginAddress(), row.gateway.substr(0, row.gateway.find(':')) + "://login.test:8700") << row.what;
        EXPECT_EQ(GameData_Main::contentsOpenVersion, 5) << row.what;
        for (auto& e : b.h.Events("boot"))
            if (e["stage"] == "version-accepted") {
                EXPECT_EQ(e["download_url"], row.download) << row.what;
                // The resources version is reported as text, whereas the contents version above is
                // compared as a number.
                EXPECT_EQ(e["resources_version"], "12") << row.what;
            }
    }
}

// The secure schemes would send the version check itself over TLS, which the loopback dev server
// does not speak; the answer goes straight to the addresses here.
TEST(VersionCheck, WithTheSecureSchemesOnlyTheContentServerStaysPlain) {
    // This world is never stepped. The harness is here because its constructor and destructor
    // reset process-wide state, which keeps the secure setting away from other tests.
    prelude::test::Harness h;
    // Port 1 is never contacted; it only has to reappear in the version check URL at the end.
    TNetworkData::UseNetworkSetting(VersionServerBoot::Setting(1, R"(, "useSSL": true)"));
    devserver::VersionAnswer wire;
    // The dev server's type writes the body and the framework's type reads it, so the answer still
    // passes through its wire form although no request is made.
    wire.fields = AcceptedAnswer();
    VersionAnswer answer = VersionAnswer::Read(wire.Body());
    // Has to stop the test on failure, because the address list is dereferenced next.
    ASSERT_EQ(answer.kind, VersionAnswer::Kind::Accepted);
    TNetworkData::SetVersionCheckAddresses(*answer.adrsList());
    EXPECT_EQ(TNetworkData::gatewayAddress(), "https://gw.test:8400");
    EXPECT_EQ(TNetworkData::tradeAddress(), "https://trade.test:19900");
    EXPECT_EQ(TNetworkData::loginAddress(), "https://login.test:8700");
    EXPECT_EQ(TNetworkData::clientLogURL(), "https://log.test:8500");
    EXPECT_EQ(TNetworkData::pvpInfoURL(), "https://info.test:10500");
    // The match server address carries no scheme, so useSSL leaves it as it is.
    EXPECT_EQ(TNetworkData::matchServerPVEURL(), "pve.test:37500");
    EXPECT_EQ(TNetworkData::cdnURL(), "http://cdn.test:20000/android");
    EXPECT_EQ(TNetworkData::networkSetting()->versionCheckURL(), "https://127.0.0.1:1/app//version");
}

TEST(VersionCheck, RejectionsOfferOnlyQuitOrTheStorePage) {
    // `opened` lists the URLs expected in open_url events; an empty list means that no store page
    // may open.
    struct Row {
        const char* what;
        Json answer;
        std::string dialog;
        std::vector<std::string> opened;
    };
    const std::string kUpdateText = "发现新版本，请前往商店更新后进入游戏。";  // the demo table's text for 9735
    // A code without a text is shown as it stands, while a code with one is replaced by that text.
    // For 9735 the store opens only if market_url is present and not empty; the dialog is the same
    // in all three cases.
    std::vector<Row> rows = {
        {"unknown code", {{"error_code", "E_BANNED"}, {"server_status", "normal"}}, "E_BANNED", {}},
        {"code with a text", {{"error_code", "CM_INTERNAL_ERROR"}, {"server_status", "normal"}}, "服务器发生错误，请稍后重试。", {}},
        {"9735 with store", {{"error_code", "9735"}, {"market_url", "market://details?id=demo"}}, kUpdateText, {"market://details?id=demo"}},
        {"9735 empty store", {{"error_code", "9735"}, {"market_url", ""}}, kUpdateText, {}},
        {"9735 without store", {{"error_code", "9735"}, {"server_status", "normal"}}, kUpdateText, {}},
    };
    for (auto& row : rows) {
        VersionServerBoot b(Json{{"version", row.answer}});
        b.Start({{"*", 1}});
        // Confirming quits in every row. With a store URL the page is opened as well, so both
        // effects are checked after the quit.
        ASSERT_TRUE(b.RunUntil([&] { return b.h.world().application().quitRequested; })) << row.what;
        ASSERT_EQ(b.Dialogs().size(), 1u) << row.what;
        EXPECT_EQ(b.Dialogs()[0]["id"], row.dialog) << row.what;
        EXPECT_EQ(b.Dialogs()[0]["type"], "Confirm") << row.what;
        std::vector<std::string> opened;
        for (auto& e : b.h.Events("open_url")) opened.push_back(e["url"]);
        EXPECT_EQ(opened, row.opened) << row.what;
        EXPECT_EQ(TNetworkData::gatewayAddress(), "") << row.what << ": a rejected answer stores nothing";
    }
}

TEST(VersionCheck, UnusableAnswersOfferRetryAndStoreNothing) {
    Json noAdrs = AcceptedAnswer();
    noAdrs.erase("adrs_list");
    Json badVersion = AcceptedAnswer();
    badVersion["contents_open_version"] = "five";
    std::vector<std::pair<const char*, Json>> rows = {
        {"not JSON", {{"raw", "<html>502 Bad Gateway</html>"}}},
        {"empty", {{"raw", "  "}}},
        {"no add_data", {{"error_code", "ok"}}},
        {"accepted without adrs_list", noAdrs},
        {"number of the wrong form", badVersion},
        {"error code that is an object", {{"error_code", {{"code", "E_BANNED"}}}, {"server_status", "normal"}}},
        {"error code that is a list", {{"error_code", Json::array({"E_BANNED"})}, {"server_status", "normal"}}},
    };
    for (auto& [what, answer] : rows) {
        VersionServerBoot b(Json{{"version", answer}});
        b.Start({{"*", 2}});
        ASSERT_TRUE(b.RunUntil([&] { return b.h.world().application().quitRequested; })) << what;
        EXPECT_EQ(Ids(b.Dialogs()), std::vector<std::string>{VersionServerExchange::kUnreadableAnswerId}) << what;
        EXPECT_EQ(b.Dialogs()[0]["type"], "ConfirmCancel") << what;
        EXPECT_EQ(TNetworkData::gatewayAddress(), "") << what;
    }
}

TEST(VersionCheck, HugeAnswersAreCutWithTheRetryDialog) {
    VersionServerBoot b(Json{{"version", {{"raw", std::string(VersionServerExchange::kMaxAnswerBytes + 1, ' ')}}}});
    Log::ClearCapture();
    b.Start();
    b.RunToDialogOr("version-accepted");
    ASSERT_EQ(b.Dialogs().size(), 1u);
    EXPECT_EQ(b.Dialogs()[0]["id"], VersionServerExchange::kUnreadableAnswerId);
    EXPECT_EQ(b.Dialogs()[0]["type"], "ConfirmCancel");
    EXPECT_TRUE(Log::Contains("The version server's answer cannot be used: Answer too large (more than 1048576 bytes)", LogLevel::Error));
}

TEST(VersionCheck, WithoutANetworkTheRetryStartsTheRoadAgain) {
    VersionServerBoot b(Json{{"version", AcceptedAnswer()}});
    // Set after the boot is built, since building its harness resets process-wide state.
    Reachability::SetMode(Reachability::Mode::Offline);
    b.Start({{"UI_UPDATE_NOTREACHABLE", 1}});
    b.RunToDialogOr("version-accepted");
    EXPECT_EQ(Ids(b.Dialogs()), std::vector<std::string>{"UI_UPDATE_NOTREACHABLE"});
    // The network is checked before anything is sent: the server has seen no request of any kind.
    EXPECT_TRUE(b.server.Requests().empty());
    // Switched back before more frames run, so that the road finds a network when it starts again.
    Reachability::SetMode(Reachability::Mode::Online);
    EXPECT_TRUE(b.RunUntil([&] { return b.HasStage("server-status-passed"); }));
    EXPECT_EQ(b.VersionRequests().size(), 1u);
}

TEST(ServerStatusGate, MaintenanceShowsTheNoticeAndOnlyQuits) {
    struct Row {
        const char* what;
        Json notice;
        std::string dialog;
    };
    // Only a null notice falls back to UI_MAINTENANCE; an empty string is kept as an empty notice.
    // A string ID stays the dialog's id here, whereas a rejection with the same code shows the
    // text behind it.
    std::vector<Row> rows = {
        {"null notice", nullptr, "UI_MAINTENANCE"},
        {"empty notice", "", ""},
        {"plain text", "Back at 10:00", "Back at 10:00"},
        {"string ID", "CM_INTERNAL_ERROR", "CM_INTERNAL_ERROR"},
    };
    for (auto& row : rows) {
        Json answer = AcceptedAnswer("maintenance");
        answer["notice"] = row.notice;
        VersionServerBoot b(Json{{"version", answer}});
        b.Start({{"*", 1}});
        ASSERT_TRUE(b.RunUntil([&] { return b.h.world().application().quitRequested; })) << row.what;
        ASSERT_EQ(b.Dialogs().size(), 1u) << row.what;
        EXPECT_EQ(b.Dialogs()[0]["id"], row.dialog) << row.what;
        EXPECT_EQ(b.Dialogs()[0]["type"], "Confirm") << row.what;
        EXPECT_FALSE(b.HasStage("server-status-passed")) << row.what;
    }
}

TEST(ServerStatusGate, EveryOtherStatusContinues) {
    // Besides the known words, an empty and an unfamiliar status pass too: the gate holds back
    // "maintenance" and lets these through.
    for (std::string status : {"normal", "pass", "", "closed"}) {
        VersionServerBoot b(Json{{"version", AcceptedAnswer(status)}});
        b.Start();
        EXPECT_TRUE(b.RunUntil([&] { return b.HasStage("server-status-passed"); })) << status;
        EXPECT_TRUE(b.Dialogs().empty()) << status;
    }
}

TEST(IosCheckState, HideSetsTheStoreReviewFlag) {
    struct Row {
        Json hide;  // null: absent
        bool before, after;
    };
    // 1 sets the flag, 0 or a missing value clears it, and 2 leaves it alone. That last case needs
    // two rows, one for each starting value.
    std::vector<Row> rows = {{1, false, true}, {0, true, false}, {nullptr, true, false}, {2, true, true}, {2, false, false}};
    for (auto& row : rows) {
        Json answer = {{"error_code", ""}, {"server_status", "normal"}};
        if (!row.hide.is_null()) answer["hide"] = row.hide;
        VersionServerBoot b(Json{{"version", answer}});
        b.PointAt(devserver::DevServer::UnusedPort());  // the Android road's own check fails aside
        ScenePreLoading* launcher = b.Start({{"*", 1}});
        devserver::Options options;
        options.config = Json{{"version", answer}};
        // A separate server receives the iOS check, so its request list can be expected to hold
        // exactly one entry.
        devserver::DevServer review(options);
        b.PointAt(review.port());
        CommonCode::set_IosCheck(row.before);
        // Cleared first, so finding it true afterwards proves that this task set it.
        launcher->isReciveIosCheckState = false;
        TaskHandle task = launcher->StartTask(launcher->IosCheckState());
        ASSERT_TRUE(b.RunUntil([&] { return task->finished; })) << row.hide;
        EXPECT_EQ(CommonCode::IosCheck(), row.after) << row.hide;
        EXPECT_TRUE(launcher->isReciveIosCheckState);
        ASSERT_EQ(review.Requests().size(), 1u);
        EXPECT_EQ(review.Requests()[0].path, "/app//ios_check");
        // This request sends its own platform and client version, not the "os=android" and 1.4.2
        // of the ordinary check.
        EXPECT_EQ(review.Requests()[0].body, "ios_check=ios_check&os=ios&req_cli_ver=1.0.1");
    }
}
