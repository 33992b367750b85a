#include <gtest/gtest.h>

#include <functional>

#include "engine/core/EventLog.h"
#include "engine/java/android/AndroidHost.h"
#include "engine/json/JsonWriter.h"
#include "framework/sdk/SDKInterfaceAndroid.h"
#include "framework/sdk/SDKInterfaceDefault.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

struct Sdk {
    Harness h;
    explicit Sdk(const std::string& config = "{}") { InstallSdkStandIn(h.world(), ParseSdkStandInConfig(config, "test")); }
    ZefSDKInterface& sdk() { return *ZefSDKInterface::Instance(); }
    // Counts events of every kind, not just SDK calls, because Calls uses the number as an index
    // into the same list.
    std::size_t EventCount() { return h.world().events().emitted().size(); }
    // The Java methods the SDK saw called, in order, from event number `since` on.
    std::vector<std::string> Calls(std::size_t since = 0) {
        std::vector<std::string> out;
        auto& events = h.world().events().emitted();
        // A mark at or past the end gives an empty list. SDK events without a "call" member, such
        // as the answers sent back, are skipped.
        for (std::size_t i = since; i < events.size(); ++i)
            if (events[i]["event"] == "sdk" && events[i].contains("call")) out.push_back(events[i]["call"]);
        return out;
    }
    // Totals the whole captured log, so a caller compares the number before and after its action.
    std::size_t Errors() const {
        std::size_t n = 0;
        for (auto& line : Log::Captured()) n += line.level == LogLevel::Error;
        return n;
    }
};

using Strings = std::vector<std::string>;

}  // namespace

// Each guarded operation is called twice in a row, so a capability answer kept from the first call
// would show up as a shorter call list.
TEST(SDKInterfaceAndroid, GuardedOperationsAskTheCapabilityEveryTimeAndCallOnlyWhenSupported) {
    struct Row {
        const char* capability;
        const char* method;
        std::function<bool(ZefSDKInterface&)> call;
    };
    const Row rows[] = {
        {"isSupportLogout", "logout", [](ZefSDKInterface& s) { return s.Logout(); }},
        {"isSupportSwitchLogin", "switchLogin", [](ZefSDKInterface& s) { return s.SwitchLogin(); }},
        {"isSupportAccountCenter", "showAccountCenter", [](ZefSDKInterface& s) { return s.ShowAccountCenter(); }},
        {"isSupportSubmitExtraData", "submitExtraData", [](ZefSDKInterface& s) { return s.SubmitGameData({}); }},
        {"isSupportExit", "exit", [](ZefSDKInterface& s) { return s.SDKExit(); }},
    };
    for (bool supported : {false, true}) {
        std::string flag = supported ? "true" : "false";
        // One flag sets all five capabilities. The parser takes single quotes, which keeps the
        // joined text free of escapes.
        Sdk s("{'logout':{'supported':" + flag + "},'switchLogin':{'supported':" + flag + "},'accountCenter':{'supported':" +
              flag + "},'submitExtraData':{'supported':" + flag + "},'exit':{'supported':" + flag + "}}");
        for (auto& row : rows) {
            // The mark is taken anew for each row, so calls made by earlier rows are left out.
            std::size_t mark = s.EventCount();
            EXPECT_EQ(row.call(s.sdk()), supported) << row.method;
            EXPECT_EQ(row.call(s.sdk()), supported) << row.method;
            // For logout the two calls should record isSupportLogout, logout, isSupportLogout,
            // logout when supported, and isSupportLogout twice when not.
            Strings once = supported ? Strings{row.capability, row.method} : Strings{row.capability};
            Strings expected = once;
            expected.insert(expected.end(), once.begin(), once.end());
            EXPECT_EQ(s.Calls(mark), expected) << row.method;
        }
    }
}

// Covers three ways a Java call can go wrong: no such method, a thrown exception, and a result of
// an unexpected type. None may escape to the caller as a C++ exception.
TEST(SDKInterfaceAndroid, JavaFailuresAreLoggedOnceAndAnswerTheDefault) {
    Sdk s(R"({"missingMethods": ["getAppID", "initSDK"],
              "throwingMethods": {"getAppKey": "java.lang.IllegalStateException: not ready", "isDebug": "java.lang.RuntimeException"}})");
    // A method that answers another type than the bridge asks for.
    AndroidHost::activity().Define("getCurrChannel", [](const JavaArgs&) { return JavaValue(std::string("7")); });

    struct Row {
        const char* what;
        std::function<void()> call;
        const char* logged;
    };
    // Init returns nothing, so its row is judged by the log alone. The others also check the
    // fallback: 0 for int, false for bool, none for a string.
    const Row rows[] = {
        {"missing int getter", [&] { EXPECT_EQ(s.sdk().GetAppID(), 0); }, "java.lang.NoSuchMethodError: no method getAppID()"},
        {"missing void method", [&] { s.sdk().Init(); }, "java.lang.NoSuchMethodError: no method initSDK()"},
        {"Java exception", [&] { EXPECT_EQ(s.sdk().GetAppKey(), std::nullopt); }, "java.lang.IllegalStateException: not ready"},
        {"Java exception, bool", [&] { EXPECT_FALSE(s.sdk().IsDebug()); }, "java.lang.RuntimeException"},
        {"wrong result type", [&] { EXPECT_EQ(s.sdk().GetCurrChannel(), 0); }, "getCurrChannel answers String, where int was expected"},
    };
    for (auto& row : rows) {
        // Taken just before the call, so exactly one new error line is required, neither silence
        // nor a repeat.
        std::size_t before = s.Errors();
        row.call();
        EXPECT_EQ(s.Errors(), before + 1) << row.what;
        // Stops the test before back() is used on an empty list.
        ASSERT_FALSE(Log::Captured().empty());
        EXPECT_NE(Log::Captured().back().text.find(row.logged), std::string::npos) << row.what << ": " << Log::Captured().back().text;
    }
}

TEST(SDKInterfaceAndroid, GettersAnswerTheSdkValuesAndIdfaIsEmptyWithoutJava) {
    Sdk s(R"({"init": {"delay": 0}, "login": {"delay": 0, "user": {"user_id": 77, "sdk_user_id": "sdk-77", "token": "t"}},
              "debug": true,
              "values": {"getAppID": 1001, "getAppKey": "demo-key", "getCurrChannel": 3, "getCurrChannelName": "web",
                         "getCurrChannelSub": 4, "getCurrChannelSubName": "sub", "getNetworkType": "WIFI", "getDevice": null}})");
    EXPECT_TRUE(s.sdk().IsDebug());
    EXPECT_EQ(s.sdk().GetAppID(), 1001);
    EXPECT_EQ(s.sdk().GetAppKey(), "demo-key");
    EXPECT_EQ(s.sdk().GetCurrChannel(), 3);
    EXPECT_EQ(s.sdk().GetCurrChannelName(), "web");
    EXPECT_EQ(s.sdk().GetCurrChannelSub(), 4);
    EXPECT_EQ(s.sdk().GetCurrChannelSubName(), "sub");
    EXPECT_EQ(s.sdk().GetNetworkType(), "WIFI");
    // A configured null comes back as none, while getOSVersion, which has no configured value,
    // comes back as an empty string. The bridge has to keep the two apart.
    EXPECT_EQ(s.sdk().GetDevice(), std::nullopt) << "a null Java string is none";
    EXPECT_EQ(s.sdk().GetOSVersion(), "");

    // These two reads must come before Login, because they check the state with no user.
    EXPECT_EQ(s.sdk().GetZefSDKUserID(), "");
    EXPECT_EQ(s.sdk().GetSDKLoginAuthResult(), std::nullopt) << "nobody has logged in";
    // No frame is stepped here: with both delays at 0, the user can be read as soon as Login
    // returns. Init has to come first, or the login would be refused as uninitialised.
    s.sdk().Init();
    s.sdk().Login();
    EXPECT_EQ(s.sdk().GetZefSDKUserID(), "sdk-77");
    auto auth = s.sdk().GetSDKLoginAuthResult();
    // Guards the dereferences below, which need a value.
    ASSERT_TRUE(auth);
    EXPECT_TRUE(auth->isSuc);
    EXPECT_EQ(auth->userID, 77);

    // Compares call totals rather than a list, so any Java call made by GetIDFA would be noticed.
    std::size_t calls = s.Calls().size();
    EXPECT_EQ(s.sdk().GetIDFA(), "");
    EXPECT_EQ(s.Calls().size(), calls) << "GetIDFA makes no Java call";
}

TEST(SDKInterfaceAndroid, ANumericSdkUserIdAnswersAsItsJsonText) {
    Sdk s(R"({"init": {"delay": 0}, "login": {"delay": 0, "user": {"user_id": 77, "sdk_user_id": 9001.50}}})");
    s.sdk().Init();
    s.sdk().Login();
    EXPECT_EQ(s.sdk().GetZefSDKUserID(), "9001.5");
    auto auth = s.sdk().GetSDKLoginAuthResult();
    ASSERT_TRUE(auth);
    EXPECT_EQ(auth->userID, 77) << "the login payload carries the configured members";
}

TEST(SDKInterfaceAndroid, PayAndSubmitSendTheirEncodedRecords) {
    Sdk s;
    ZefSDKPayParams2 order;
    order.cpOrderId = "cp-9";
    order.price = 30;
    s.sdk().Pay(order);
    ZefSDKExtraGameData role;
    role.roleID = "r-9";
    s.sdk().SubmitGameData(role);
    // Gathers arguments in the order they were emitted, so the order record must come before the
    // role record.
    std::vector<std::string> args;
    for (auto& e : s.h.world().events().emitted())
        if (e.contains("arg")) args.push_back(e["arg"]);
    // Expected texts come from the encoders themselves: this checks that they reach Java
    // unchanged, not what their format is.
    EXPECT_EQ(args, (Strings{ZefSDKInterface::EncodePayParams2(order), ZefSDKInterface::EncodeGameData(role)}));
}

TEST(ZefSDKInterface, OneInstanceAndAFailedActivityReadIsTriedAgain) {
    Harness h;
    // The failed attempt must leave no half-made instance behind, or the fetch after installation
    // could not succeed.
    EXPECT_THROW(ZefSDKInterface::Instance(), JavaException) << "no player class yet";
    InstallSdkStandIn(h.world(), SdkStandInConfig{});
    ZefSDKInterface* first = ZefSDKInterface::Instance();
    EXPECT_NE(dynamic_cast<SDKInterfaceAndroid*>(first), nullptr);
    EXPECT_EQ(ZefSDKInterface::Instance(), first);
}

TEST(SDKInterfaceDefault, EveryOperationButTheNetworkTypeIsNotImplemented) {
    SDKInterfaceDefault d;
    // Results are discarded because each call is expected to throw before giving one.
    const std::vector<std::function<void()>> calls = {
        [&] { d.Init(); }, [&] { d.Login(); }, [&] { d.SwitchLogin(); }, [&] { d.Logout(); }, [&] { d.ShowAccountCenter(); },
        [&] { d.SubmitGameData({}); }, [&] { d.SDKExit(); }, [&] { d.Pay({}); }, [&] { d.IsDebug(); },
        [&] { d.IsSupportLogout(); }, [&] { d.IsSupportSwitchLogin(); }, [&] { d.IsSupportExit(); },
        [&] { d.IsSupportAccountCenter(); }, [&] { d.IsSupportSubmitExtraData(); }, [&] { d.GetAppID(); },
        [&] { d.GetAppKey(); }, [&] { d.GetCurrChannel(); }, [&] { d.GetCurrChannelName(); }, [&] { d.GetCurrChannelSub(); },
        [&] { d.GetCurrChannelSubName(); }, [&] { d.GetZefSDKUserID(); }, [&] { d.GetSDKLoginAuthResult(); },
        [&] { d.GetDeviceUID(); }, [&] { d.GetDeviceRandomUID(); }, [&] { d.GetDeviceIMEI(); }, [&] { d.GetAndroidID(); },
        [&] { d.GetZefSDKVersionCode(); }, [&] { d.GetSDKVersionCode(); }, [&] { d.GetSDKExtension(); },
        [&] { d.GetCommonInfo(); }, [&] { d.GetAppVersionName(); }, [&] { d.GetOSVersion(); }, [&] { d.GetDevice(); },
        [&] { d.GetIDFA(); },
    };
    // The index in the message is zero-based, so operation 0 is Init.
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_THROW(calls[i](), NotImplementedError) << "operation " << i;
    EXPECT_EQ(d.GetNetworkType(), "");
}
