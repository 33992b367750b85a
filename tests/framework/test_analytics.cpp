/*
 * Runs the analytics code against a dev server and checks what arrives there: the signed
 * activation report started by GamePlayLog and the tracking events sent through Telvo and
 * TelvoSender. A test that expects traffic builds an Analytics fixture, calls GamePlayLog::Init,
 * triggers events, lets Settle finish the requests, and then reads the server's records or the
 * captured log. The senders keep their state in statics, while the world, data folder and server
 * belong to the fixture. The closing tests need no server: they cover the stored distinct id, the
 * time entries and the lobby record.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "apps/prelude-devserver/DevServer.h"
#include "engine/core/Preferences.h"
#include "engine/net/NetworkThread.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/services/GamePlayLog.h"
#include "framework/services/QualitySettingManager.h"
#include "framework/services/Telvo.h"
#include "framework/services/TelvoSender.h"
#include "tests/harness/Harness.h"
#include "tests/support/ScopedTimeZone.h"

using namespace prelude;
using prelude::devserver::Json;
using prelude::test::Harness;
using prelude::test::HarnessOptions;

namespace {

// Distinctive enough for TokensNeverReachTheLog to search the whole log for it.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";
// The client signs with this one in all tests; the server checks with it too unless a test hands
// the fixture another.
constexpr const char* kSecret = "test-report-signing-secret-0042!";

// A world whose build settings send both analytics channels to a dev server that checks the
// report signature with `serverSecret`.
struct Analytics {
    // Declared first because members are built in this order and Open needs the folder; on the way
    // out the server and the harness go before the folder does.
    prelude::test::TempDir data;
    std::unique_ptr<Harness> h;
    devserver::DevServer server;

    // `serverSecret` changes just the server's side. The settings written below keep kSecret, so
    // another value here makes the two sides disagree about the signature.
    explicit Analytics(const std::string& serverSecret = kSecret, Platform platform = Platform::Desktop)
        : h(Open(data, platform)), server(Options(serverSecret)) {
        // Both hosts are the same server, so tests tell the two kinds of event apart by their
        // "channel" field.
        Json settings = {{"analyticsToken", kToken},       {"analyticsTrackHost", server.url()}, {"analyticsReportHost", server.url()},
                         {"reportSigningSecret", kSecret}, {"gameTag", "pdemo"},              {"platformTag", "demo"}};
        // Written in the body rather than through the harness options, as the address exists only
        // once the server has been built. Tests call GamePlayLog::Init after this, so the file is
        // in place by then.
        h->WritePackageFile("resources/Settings/BuildSettings.json", settings.dump());
    }
    // Static because it runs in the initializer list, before `h` and `server` exist.
    static std::unique_ptr<Harness> Open(const prelude::test::TempDir& data, Platform platform) {
        HarnessOptions o;
        o.dataPath = data.path();
        o.platform = platform;
        return std::make_unique<Harness>(o);
    }
    // The `secret` ends up as the "report_secret" of the server's config, the value it checks
    // report signatures against.
    static devserver::Options Options(const std::string& secret) {
        devserver::Options o;
        o.config = {{"report_secret", secret}};
        return o;
    }
    // Frames until every request has been answered and its task has logged the outcome.
    void Settle() {
        // Waiting comes before stepping, so an answer that has arrived is handled in the frame
        // that follows. Several rounds are needed because a task resumed in one frame may start
        // another request or finish in a later frame.
        for (int i = 0; i < 4; ++i) {
            NetworkThread::WaitUntilIdle(10);
            h->Step();
        }
    }
    // The body of the first POST the server saw.
    Json ReportBody() const {
        // Picked by method, so tracking events sent in the same test do not get in the way,
        // whichever request lands first.
        for (auto& r : server.Requests())
            if (r.method == "POST") return Json::parse(r.body);
        // Null when no POST has arrived; a test that indexes the result then compares against null
        // and fails.
        return nullptr;
    }
};

// Matches any part of a captured line. Without `level` every level counts, which is what the
// checks for absence rely on.
bool Logged(std::string_view text, std::optional<LogLevel> level = std::nullopt) {
    for (auto& line : Log::Captured())
        if (line.text.find(text) != std::string::npos && (!level || line.level == *level)) return true;
    return false;
}

}  // namespace

TEST(GamePlayLog, AppOpenBeforeInitSendsNothing) {
    Analytics a;
    GamePlayLog::AppOpen();
    // Settling first gives a request sent by mistake time to reach the server, so an empty list
    // means that none was made.
    a.Settle();
    EXPECT_TRUE(a.server.Requests().empty());
}

TEST(GamePlayLog, TheActivationReportIsSignedAndCarriesTheDeviceAndTimeEntries) {
    Analytics a;
    GamePlayLog::Init();
    // Two changes before the report: the entry "ip" further down must hold the second address, so
    // the latest one counts.
    TelvoSender::ChangePublicIP("198.51.100.1");
    TelvoSender::ChangePublicIP("198.51.100.2");
    GamePlayLog::AppOpen();
    a.Settle();

    auto events = a.server.Events();
    // Asserted, not expected, because events[0] is read next. A report with a bad signature leaves
    // this list empty, as AReportWithTheWrongSecretIsRefusedAndLoggedAsAnError shows.
    ASSERT_EQ(events.size(), 1u) << "the server accepted the signature";
    EXPECT_EQ(events[0]["channel"], "report");
    EXPECT_EQ(events[0]["event"], "Activation");
    Json body = a.ReportBody();
    EXPECT_EQ(a.server.Requests()[0].path, "/data/report/pdemo");
    EXPECT_EQ(a.server.Requests()[0].contentType, "application/json");
    std::vector<std::string> keys;
    for (auto& [key, value] : body.items()) keys.push_back(key);
    // This order is not alphabetical, so the check depends on a Json type that keeps keys as they
    // were written.
    EXPECT_EQ(keys, (std::vector<std::string>{"event", "game_tag", "data", "timestamp", "signature"}));
    const Json& data = body["data"][0];
    EXPECT_EQ(data["ip"], "198.51.100.2");
    EXPECT_EQ(data["platform_tag"], "demo");
    EXPECT_EQ(data["group_id"], 3);
    EXPECT_FALSE(data.contains("screen_length"));
    EXPECT_FALSE(data.contains("screen_width"));
    for (const char* key : {"udid", "device_model", "app_version", "username", "sdkUid", "token", "log_time", "log_ymd", "log_ym", "hour",
                            "minute", "event_time"})
        EXPECT_TRUE(data.contains(key)) << key;
    // "event_time" is in milliseconds and "log_time" in whole seconds of the same moment:
    // 1772701650250 / 1000 gives 1772701650. Two separate clock readings could differ across a
    // second boundary.
    EXPECT_EQ(data["log_time"].get<std::int64_t>(), data["event_time"].get<std::int64_t>() / 1000);
    EXPECT_NE(TelvoSender::activeTime, 0);
}

TEST(GamePlayLog, TheDeviceFactsComeFromTheDeviceProfileAndTheQualityManager) {
    using Level = QualitySettingManager::QualityLevel;
    // A new fixture per platform, so requests and events of the first round are not counted in the
    // second.
    for (Platform platform : {Platform::Desktop, Platform::Android}) {
        const bool android = platform == Platform::Android;
        SCOPED_TRACE(android ? "Android" : "desktop");
        Analytics a(kSecret, platform);
        // The expected values are read from `device` in both rounds: this machine's profile on the
        // desktop, the made-up phone on Android. The checks below then need few branches.
        DeviceProfile device = DeviceProfile::OfThisMachine();
        if (android) {
            AndroidHostOptions phone;
            phone.device.processorType = "ARMv8 Processor rev 1 (v8l)";
            phone.device.processorCount = 8;
            phone.device.processorFrequency = 2803;
            phone.device.deviceModel = "Xiaomi MI 8";
            phone.device.graphicsDeviceName = "Adreno (TM) 630";
            // Installed before Init and the first event, so the phone's facts are there when the
            // report is put together.
            AndroidHost::Install(a.h->world(), phone);
            device = phone.device;
        }
        QualitySettingManager::SetQualityLevel(Level::Fastest);
        GamePlayLog::Init();
        GamePlayLog::AppOpen();
        TelvoSender::DeathLog("d1", "pve", 1, 10, "boss", 7, 30);
        // Changed between the two events and before Settle. The first event must still say
        // "Fastest", so the level has to be taken when DeathLog is called, not when its request
        // completes.
        QualitySettingManager::SetQualityLevel(Level::Good);
        TelvoSender::DeathLog("d1", "pve", 2, 10, "boss", 7, 30);
        a.Settle();

        const Json data = a.ReportBody()["data"][0];
        EXPECT_EQ(data["brand"], device.deviceModel);
        // Four facts joined by '#'. For the phone this is "ARMv8 Processor rev 1
        // (v8l)#8#2803#Adreno (TM) 630"; on the desktop the last part comes from the application
        // instead of the profile.
        EXPECT_EQ(data["device_model"], fmt::format("{}#{}#{}#{}", device.processorType, device.processorCount, device.processorFrequency,
                                                    android ? "Adreno (TM) 630" : a.h->world().application().graphicsDeviceName));
        EXPECT_NE(data["brand"], "Prelude") << "the product's name is no device";
        EXPECT_GT(device.processorCount, 0);
        EXPECT_EQ(data["group_id"], android ? 2 : 3);

        std::vector<Json> tracked(2);  // by death count, as the two requests may land in either order
        // Death counts 1 and 2 go to slots 0 and 1. at() throws for a count outside that range,
        // and an event that did not arrive leaves a null slot, which fails the checks below.
        for (auto& e : a.server.Events())
            if (e["channel"] == "track") tracked.at(e["properties"]["deathcount"].get<int>() - 1) = e["properties"];
        EXPECT_EQ(tracked[0]["platform"], android ? "Android" : "LinuxPlayer");
        EXPECT_EQ(tracked[0]["quality"], "Fastest") << "the level the player sees";
        EXPECT_EQ(tracked[1]["quality"], "Good") << "a later change reaches later events";
    }
}

TEST(GamePlayLog, AReportWithTheWrongSecretIsRefusedAndLoggedAsAnError) {
    Analytics a("another-secret-the-server-holds!");
    Log::ClearCapture();
    GamePlayLog::Init();
    GamePlayLog::AppOpen();
    a.Settle();
    EXPECT_TRUE(a.server.Events().empty());
    // The logged text includes the start of the event's JSON, so this also depends on "event"
    // being the first key.
    EXPECT_TRUE(Logged("Error on telvo processing event: {\"event\":\"Activation\"", LogLevel::Error));
}

TEST(Telvo, TokensNeverReachTheLog) {
    Analytics a;
    GamePlayLog::Init();
    // Logging is switched on because that is when whole events are written to the log, tokens
    // included unless they are taken out.
    Telvo::EnableLogging = true;
    // Reaches the report's data, where the last check finds it, so the value really was in play
    // while the log stayed free of it.
    Telvo::Set(Telvo::chinaProperties, "token", "login-token-of-the-player");
    Log::ClearCapture();
    GamePlayLog::AppOpen();
    TelvoSender::DeathLog("d1", "pve", 2, 130, "boss", 7, 30);
    a.Settle();
    // One request is the activation report, the other the death event, so both channels are
    // covered.
    ASSERT_EQ(a.server.Requests().size(), 2u);
    // These two lines prove that logging took place; without them the checks for absence could
    // pass on an empty log.
    EXPECT_TRUE(Logged("Sending telvo event: "));
    EXPECT_TRUE(Logged("Telvo processed event: "));
    EXPECT_FALSE(Logged("login-token-of-the-player"));
    EXPECT_FALSE(Logged(kToken));
    EXPECT_EQ(a.ReportBody()["data"][0]["token"], "login-token-of-the-player") << "the report itself carries it";
}

TEST(Telvo, TrackingEventsCarryTheirPropertiesAfterTheSuperProperties) {
    Analytics a;
    GamePlayLog::Init();
    TelvoSender::DeathLog("dungeon_3", "pvp", 4, 990, "rival", 12, 41);
    a.Settle();
    auto events = a.server.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["channel"], "track");
    EXPECT_EQ(events[0]["event"], "AC_DEATH_LOG_CL");
    std::vector<std::string> keys;
    for (auto& [key, value] : events[0]["properties"].items()) keys.push_back(key);
    // The first eight keys are the super properties. The seven from "dungeonID" on are the event's
    // own and must follow them.
    std::vector<std::string> expected = {"distinct_id", "deviceID",   "platform",   "quality",    "resolution",  "language",    "os",
                                         "localip",     "dungeonID",  "gamemode",   "deathcount", "lastdamage",  "lasthitter", "characterID",
                                         "characterLevel"};
    EXPECT_EQ(keys, expected) << "token is left out of what the server stores";
    EXPECT_EQ(events[0]["properties"]["lastdamage"], 990);
    EXPECT_EQ(events[0]["properties"]["resolution"], "1280x720");
}

TEST(Telvo, ARepeatedBaseKeyIsAnErrorAndAMissingTokenSendsNothing) {
    Analytics a;
    GamePlayLog::Init();
    // "deviceID" is already one of the base properties, so giving it again collides. The throw
    // comes before anything is sent, as the empty request list at the end confirms.
    TelvoProperties twice = {{"deviceID", "x"}};
    EXPECT_THROW(Telvo::SendEvent("E", &twice, TelvoType::Base), TelvoError);
    // Cleared after Init, so the missing token alone stops the next event. The token is static:
    // code that runs later has to set it again.
    Telvo::Token.clear();
    Log::ClearCapture();
    Telvo::SendEvent("E");
    a.Settle();
    EXPECT_TRUE(a.server.Requests().empty());
    EXPECT_TRUE(Log::Contains("Attempted to send an event without setting the Telvo.Token variable.", LogLevel::Error));
}

TEST(Telvo, TheDistinctIdIsMadeOnceAndKeptForLaterRuns) {
    // Outside the loop, so both runs share one data folder. A second Harness on it stands for the
    // next start of the program.
    prelude::test::TempDir data;
    std::string first;
    for (int run = 0; run < 2; ++run) {
        HarnessOptions o;
        o.dataPath = data.path();
        Harness h(o);
        Telvo::Token = kToken;
        Telvo::SendEvent("E");  // the desktop SDK gives no device id
        if (run == 0) {
            first = Telvo::DistinctID;
            // The text form of a version 4 UUID: 32 hex digits and 4 hyphens make 36 characters,
            // and index 14 (after 8 digits, a hyphen, 4 digits and a hyphen) holds the version
            // digit.
            EXPECT_EQ(first.size(), 36u);
            EXPECT_EQ(first[14], '4');
        } else {
            EXPECT_EQ(Telvo::DistinctID, first);
        }
        // Checked in both runs, because DistinctID is a static and its value alone would not show
        // that the id was stored.
        EXPECT_EQ(h.world().preferences().GetString("telvo_distinct_id"), first);
    }
}

TEST(Telvo, TimeEntriesUseLocalTimeAndUnixTime) {
    struct Row {
        const char* zone;
        int ymd, ym, hour, minute;
    };
    const std::int64_t ms = 1772701650250;  // 2026-03-05 09:07:30.250 UTC
    // 09:07 UTC is 17:07 in Shanghai (+8), 01:07 in Los Angeles (-8, before summer time begins)
    // and 23:07 on Kiritimati (+14). The date is the same in all four zones; the hour shows which
    // zone was used, while the two Unix times must not move.
    for (const Row& row : {Row{"UTC", 20260305, 202603, 9, 7}, Row{"Asia/Shanghai", 20260305, 202603, 17, 7},
                           Row{"America/Los_Angeles", 20260305, 202603, 1, 7}, Row{"Pacific/Kiritimati", 20260305, 202603, 23, 7}}) {
        // Has to be in force before TimeEntries is called, as the local entries are worked out
        // there.
        prelude::test::ScopedTimeZone zone(row.zone);
        TelvoProperties entries = Telvo::TimeEntries(ms);
        Json expected = {{"log_time", 1772701650}, {"log_ymd", row.ymd}, {"log_ym", row.ym}, {"hour", row.hour}, {"minute", row.minute},
                         {"event_time", ms}};
        // Gathered into one object, so a missing or an extra entry fails the comparison as well as
        // a wrong value.
        Json got = Json::object();
        for (auto& [key, value] : entries) got[key] = value;
        EXPECT_EQ(got, expected) << row.zone;
    }
}

TEST(GamePlayLog, TheLobbyKeepsItsNameReasonAndTimeSpent) {
    Harness h;
    GamePlayLog::EnterLobby("lobby_town");
    GamePlayLog::LeaveLobby(GamePlayLog::LobbyLeaveReason::PlayGame);
    const auto& lobby = GamePlayLog::lobby;
    EXPECT_EQ(lobby.lobbyName, "lobby_town");
    EXPECT_EQ(lobby.lobbyLeaveReason, GamePlayLog::LobbyLeaveReason::PlayGame);
    // Both times are of this visit: an unset entry time would count from the year 1.
    EXPECT_GE(lobby.playTimeSec, 0);
    // The visit lasts as long as two calls, so an hour is a wide margin even on a slow machine.
    EXPECT_LT(lobby.playTimeSec, 3600);
}
