#include <gtest/gtest.h>

#include <functional>

#include "engine/core/EventLog.h"
#include "engine/json/JsonWriter.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

using Strings = std::vector<std::string>;

// The SDK as the game sees it, noting each answer with the game time it came at.
struct Game {
    Harness h;
    // Runs parallel to times: entry i of one belongs to entry i of the other.
    Strings answers;
    std::vector<double> times;
    explicit Game(const std::string& config) {
        // Has to come before Listen, which fetches the interface and would throw with no activity
        // class to read.
        InstallSdkStandIn(h.world(), ParseSdkStandInConfig(config, "test"));
        Listen();
    }
    Game() { Listen(); }
    void Listen() {
        ZefSDKCallback::InitCallback();
        // Captures this, and each handler holds a copy, so a Game must stay at the same address
        // once it listens.
        auto note = [this](std::string what) {
            answers.push_back(std::move(what));
            times.push_back(h.time());
        };
        auto& sdk = *ZefSDKInterface::Instance();
        sdk.OnInitSuc = [note] { note("init"); };
        // A missing token is noted as "-", which keeps it distinct from an empty one.
        sdk.OnLoginSuc = [note](const ZefSDKLoginResult& r) { note("login " + std::to_string(r.userID) + " " + r.token.value_or("-")); };
        sdk.OnLogout = [note] { note("logout"); };
        sdk.OnSwitch = [note](const std::string&) { note("switch"); };
        sdk.OnResult = [note](int code, const std::string&) { note("result " + std::to_string(code)); };
    }
    ZefSDKInterface& sdk() { return *ZefSDKInterface::Instance(); }
    // Steps whole frames until the given time has passed, so it may overrun by part of a frame.
    // The small tolerance keeps rounding in the summed time from costing an extra frame.
    void Run(double seconds) {
        double until = h.time() + seconds;
        while (h.time() < until - 1e-9) h.Step();
    }
};

}  // namespace

// A mistyped member or value must be refused with its full path, such as script[0].method, rather
// than be ignored and leave a test running on defaults.
TEST(SdkStandIn, BadConfigurationsNameTheFileAndTheMember) {
    struct Row {
        const char* text;
        const char* message;
    };
    // The name qa.json is merely a label passed to the parser; no such file is read.
    const Row rows[] = {
        {"{", "qa.json: not JSON"},
        {"[]", "qa.json: expected an object"},
        {R"({"intt": {}})", "qa.json: intt: unknown member"},
        {R"({"init": {"answer": "sucess"}})", "qa.json: init.answer: 'sucess' is not one of success, fail, never"},
        {R"({"init": {"delay": -1}})", "qa.json: init.delay: expected seconds, 0 or more"},
        {R"({"init": {"answer": "success", "later": 1}})", "qa.json: init.later: unknown member"},
        {R"({"login": {"answer": "timeout", "user": 5}})", "qa.json: login.user: expected an object"},
        {R"({"logout": {"supported": "no"}})", "qa.json: logout.supported: expected true or false"},
        {R"({"exit": {"answer": "success"}})", "qa.json: exit.answer: unknown member"},
        {R"({"values": {"getAppID": "1001"}})", "qa.json: values.getAppID: expected a 32-bit whole number"},
        {R"({"values": {"getAppKey": 5}})", "qa.json: values.getAppKey: expected a string or null"},
        {R"({"values": {"getSDKUserID": "x"}})", "qa.json: values.getSDKUserID: not a getter with a configurable answer"},
        {R"({"missingMethods": ["logon"]})", "qa.json: missingMethods: 'logon' is not an SDK method"},
        {R"({"throwingMethods": {"pay": 1}})", "qa.json: throwingMethods.pay: expected a string"},
        {R"({"script": [{"at": 1}]})", "qa.json: script[0]: \"method\" is missing"},
        {R"({"script": [{"method": "OnPay"}]})", "qa.json: script[0].method: 'OnPay' is not a callback the SDK sends"},
    };
    for (auto& row : rows) {
        // Caught by hand because the message has to be inspected, not just the type.
        try {
            ParseSdkStandInConfig(row.text, "qa.json");
            // Reached only if parsing succeeds, which is a failure here.
            ADD_FAILURE() << "accepted " << row.text;
        } catch (const SdkStandInConfigError& e) {
            // rfind from position 0 tests for a prefix, so the real message may carry more detail
            // after it.
            EXPECT_EQ(std::string(e.what()).rfind(row.message, 0), 0u) << e.what();
        }
    }
    Harness h;
    // A path that was named explicitly must exist; there is no fallback to the defaults.
    EXPECT_THROW(InstallSdkStandIn(h.world(), h.temp() / "absent.json"), SdkStandInConfigError);
}

TEST(SdkStandIn, InitialisationAnswersAfterItsDelayOfGameTimeOrNever) {
    struct Row {
        const char* config;
        Strings answers;
        double at;
    };
    const Row rows[] = {
        {R"({"init": {"answer": "success", "delay": 0}})", {"init"}, 0},
        {R"({"init": {"answer": "success", "delay": 2.5}})", {"init"}, 2.5},
        {R"({"init": {"answer": "fail", "delay": 1}})", {"result 2"}, 1},
        {R"({"init": {"answer": "never"}})", {}, 0},
    };
    for (auto& row : rows) {
        // A new game for each row restarts the clock, so arrival times can be compared with the
        // delays directly.
        Game g(row.config);
        g.sdk().Init();
        // Runs far past the longest delay, so a repeated answer, or one that should not come,
        // would be seen.
        g.Run(100);
        EXPECT_EQ(g.answers, row.answers) << row.config;
        // Delivered in the first frame at or after the delay.
        if (!g.times.empty()) {
            // The range is centred half a frame late: for a delay of 2.5 it accepts 2.5 up to 2.5
            // + 1/60.
            EXPECT_NEAR(g.times[0], row.at + 1.0 / 120, 1.0 / 120 + 1e-9) << row.config;
        }
    }
}

TEST(SdkStandIn, LoginLogoutSwitchAndPayAnswerAsConfigured) {
    struct Row {
        std::string config;
        std::function<void(ZefSDKInterface&)> act;
        Strings answers;
    };
    const char* ready = R"("init": {"delay": 0}, "login": {"delay": 0, "user": {"user_id": 42, "token": "t42"}})";
    // Wraps the common members and the extra ones in one object. A row that adds "login" again has
    // that key twice, and the expected answers show the later one taking effect.
    auto with = [&](const std::string& more) { return std::string("{") + ready + (more.empty() ? "" : ", " + more) + "}"; };
    const std::vector<Row> rows = {
        {with(""), [](ZefSDKInterface& s) { s.Login(); }, {"login 42 t42"}},
        {with(R"("login": {"answer": "fail"})"), [](ZefSDKInterface& s) { s.Login(); }, {"result 5"}},
        {with(R"("login": {"answer": "timeout"})"), [](ZefSDKInterface& s) { s.Login(); }, {"result 6"}},
        {with(R"("login": {"answer": "never"})"), [](ZefSDKInterface& s) { s.Login(); }, {}},
        {with(""), [](ZefSDKInterface& s) { s.Logout(); }, {"logout"}},
        {with(R"("logout": {"answer": "fail"})"), [](ZefSDKInterface& s) { s.Logout(); }, {"result 9"}},
        {with(R"("logout": {"supported": false})"), [](ZefSDKInterface& s) { EXPECT_FALSE(s.Logout()); }, {}},
        {with(""), [](ZefSDKInterface& s) { s.SwitchLogin(); }, {"switch"}},
        {with(""), [](ZefSDKInterface& s) { s.Pay({}); }, {"result 10"}},
        {with(R"("pay": {"answer": "fail", "delay": 0})"), [](ZefSDKInterface& s) { s.Pay({}); }, {"result 11"}},
        {with(""), [](ZefSDKInterface& s) { s.SubmitGameData({}); }, {"result 14"}},
    };
    for (auto& row : rows) {
        Game g(row.config);
        // Operations are refused until initialisation has finished, so it is completed first and
        // its answer cleared from the list.
        g.sdk().Init();
        g.Run(0.1);
        g.answers.clear();
        row.act(g.sdk());
        // Long enough for the default delays of the operations that set none.
        g.Run(5);
        EXPECT_EQ(g.answers, row.answers) << row.config;
    }
}

// Refusals do not wait for initialisation: both arrive before "init", although its call was made
// first.
TEST(SdkStandIn, CallsBeforeInitialisationAnswerUninitialised) {
    Game g(R"({"init": {"delay": 3}})");
    g.sdk().Init();
    g.sdk().Login();
    g.sdk().Pay({});
    g.Run(4);
    EXPECT_EQ(g.answers, (Strings{"result 3", "result 3", "init"}));
}

TEST(SdkStandIn, EachCallAndAnswerIsAnEventWithoutTheLoginPayload) {
    Game g(R"({"init": {"delay": 0}, "login": {"delay": 0, "user": {"token": "secret-token"}}})");
    g.sdk().Init();
    g.sdk().Login();
    g.sdk().IsSupportLogout();
    g.sdk().Pay({});
    g.Run(2);
    Strings seen;
    for (auto& e : g.h.world().events().emitted()) {
        if (e["event"] != "sdk") continue;
        // Looks at the whole event as text, so the token may not hide in any member.
        EXPECT_EQ(e.dump().find("secret-token"), std::string::npos) << e.dump();
        if (e.contains("call")) seen.push_back("call " + e["call"].get<std::string>());
        // The code is added only where the event has one, giving "send OnResult 10" but plain
        // "send OnInitSuc".
        if (e.contains("send")) seen.push_back("send " + e["send"].get<std::string>() + (e.contains("code") ? " " + e["code"].dump() : ""));
    }
    // With zero delays, the init and login answers are sent before the next call is recorded,
    // while the pay answer follows later. The capability query sends nothing back.
    EXPECT_EQ(seen, (Strings{"call initSDK", "send OnInitSuc", "call login", "send OnLoginSuc", "call isSupportLogout", "call pay",
                             "send OnResult 10"}));
}

TEST(SdkStandIn, ScriptedMessagesArriveOnTimeAndAReplacedStandInSendsNothingMore) {
    // The script lists the later message first, so delivery must go by time, not position.
    Game g(R"({"init": {"delay": 1}, "script": [{"at": 2, "method": "OnLogout"}, {"at": 0, "method": "OnResult", "argument": "{\"code\": 16}"}]})");
    g.sdk().Init();
    // At 0.5 s the message due at 0 has arrived, while the init due at 1 and the logout due at 2
    // are still pending.
    g.Run(0.5);
    EXPECT_EQ(g.answers, (Strings{"result 16"}));
    InstallSdkStandIn(g.h.world(), ParseSdkStandInConfig(R"({"init": {"answer": "never"}})", "second"));
    g.Run(5);
    EXPECT_EQ(g.answers, (Strings{"result 16"})) << "neither the pending init nor the script of the first stand-in";

    // Counterpart to the check above: left in place, the same scripted logout does arrive, and
    // without any call to Init.
    Game fresh(R"({"script": [{"at": 2, "method": "OnLogout"}]})");
    fresh.Run(3);
    ASSERT_EQ(fresh.answers, (Strings{"logout"}));
    EXPECT_NEAR(fresh.times[0], 2.0, 1.0 / 60 + 1e-9);
}

TEST(SdkStandIn, ThePackageConfigurationIsUsedWhenThereIsOneAndTheDefaultOtherwise) {
    {
        // The block ends this harness before the next one is created, so the package file cannot
        // affect the default case.
        Harness h;
        // Written before installation, which is when the configuration is chosen.
        h.WritePackageFile("sdk.json", R"({"init": {"answer": "fail", "delay": 0}})");
        InstallSdkStandIn(h.world());
        int code = -1;
        ZefSDKCallback::InitCallback();
        ZefSDKInterface::Instance()->OnResult = [&](int c, const std::string&) { code = c; };
        ZefSDKInterface::Instance()->Init();
        // One frame is enough for a delay of 0.
        h.Step();
        EXPECT_EQ(code, 2);
    }
    Harness h;
    InstallSdkStandIn(h.world());
    ZefSDKCallback::InitCallback();
    double at = -1;
    ZefSDKInterface::Instance()->OnInitSuc = [&] { at = h.time(); };
    ZefSDKInterface::Instance()->Init();
    // The limit ends the wait if no answer comes; at then stays -1 and the check below fails.
    h.RunUntil([&] { return at >= 0; }, 1000);
    EXPECT_NEAR(at, 0.5, 1.0 / 60 + 1e-9) << "without sdk.json the SDK initialises after 0.5 s";
}
