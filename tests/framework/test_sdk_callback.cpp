/*
 * Sends messages to the SDK's callback object by name and checks which slot of ZefSDKInterface
 * each one reaches. A message is sent through JavaRuntime, delivered in the next step, parsed by
 * the callback and handed to whatever handler the slot holds at that moment. Receiver installs the
 * Android host and the callback object and then fetches the interface, so a test only fills slots
 * and sends. Refused payloads are recognised by one more error in the captured log and no handler
 * call.
 */
#include <gtest/gtest.h>

#include "engine/java/JavaRuntime.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKCode.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

struct Receiver {
    Harness h;
    ZefSDKInterface* sdk = nullptr;
    Receiver() {
        AndroidHost::Install(h.world());
        ZefSDKCallback::InitCallback();
        sdk = ZefSDKInterface::Instance();
    }
    // Sends as the SDK's Java side does and lets the engine deliver it.
    void Send(const std::string& method, const std::string& argument = "") {
        JavaRuntime::SendMessage(ZefSDKCallback::ObjectName, method, argument);
        h.Step();
    }
};

// Callers compare the count before and after a message, because the log may already hold errors
// from earlier ones.
std::size_t ErrorCount() {
    std::size_t n = 0;
    for (auto& line : Log::Captured()) n += line.level == LogLevel::Error;
    return n;
}

}  // namespace

TEST(ZefSDKCallback, InitCallbackMakesOnePersistentReceiver) {
    Harness h;
    ZefSDKCallback* first = ZefSDKCallback::InitCallback();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ZefSDKCallback::InitCallback(), first);
    // The Android receiver is made even though no Android host is installed in this test.
    EXPECT_NE(dynamic_cast<ZEfSdkCallbackAndroid*>(first), nullptr);
    EXPECT_EQ(first->sceneObject()->name(), "(zefsdk_callback)");
    EXPECT_TRUE(first->sceneObject()->persistent());
    std::size_t named = 0;
    // Counting by name shows that the second InitCallback made no second object, which comparing
    // the returned pointers alone would not.
    for (auto* o : h.world().Objects()) named += o->name() == "(zefsdk_callback)";
    EXPECT_EQ(named, 1u);
}

TEST(ZefSDKCallback, AnObjectOfThatNameGetsTheReceiverAndStaysInItsScene) {
    Harness h;
    // Made before InitCallback, which then adds its receiver here instead of creating an object.
    // Since this object is not made persistent, the receiver lives only as long as the scene does.
    SceneObject* existing = h.world().CreateObject("(zefsdk_callback)");
    ZefSDKCallback* receiver = ZefSDKCallback::InitCallback();
    EXPECT_EQ(receiver->sceneObject(), existing);
    EXPECT_FALSE(existing->persistent());

    // One already holding a receiver keeps just that one, so no message is answered twice.
    ResetStaticState();
    // With the static state reset, the receiver has to be found on the object itself and not
    // through a remembered pointer.
    EXPECT_EQ(ZefSDKCallback::InitCallback(), receiver);
    EXPECT_EQ(existing->GetComponents<ZefSDKCallback>().size(), 1u);
}

TEST(ZefSDKCallback, ResultMessagesReachOnResultWithTheirCodeAndMessage) {
    Receiver r;
    std::vector<std::pair<int, std::string>> got;
    r.sdk->OnResult = [&](int code, const std::string& msg) { got.emplace_back(code, msg); };
    struct Row {
        const char* payload;
        int code;
        const char* msg;
    };
    // Missing fields become 0 and an empty message, and text that is empty or not JSON still
    // reaches the handler with those defaults. Values are converted where possible: the text "23"
    // gives 23, the number 404 gives "404", and an object becomes compact JSON without the space.
    // Single quotes are accepted and unknown keys ignored.
    const Row rows[] = {
        {R"({"code": 10, "msg": "ok"})", 10, "ok"},
        {"", 0, ""},
        {"not json", 0, ""},
        {R"({"code": "23"})", 23, ""},
        {"{'msg': 'only a message'}", 0, "only a message"},
        {R"({"code": 11, "msg": 404, "extra": true})", 11, "404"},
        {R"({"code": 25, "msg": {"url": "x"}})", 25, R"({"url":"x"})"},
    };
    for (auto& row : rows) {
        got.clear();
        r.Send("OnResult", row.payload);
        ASSERT_EQ(got.size(), 1u) << row.payload;
        EXPECT_EQ(got[0], (std::pair<int, std::string>{row.code, row.msg})) << row.payload;
    }
}

TEST(ZefSDKCallback, MalformedResultsReachNoHandlerAndTheNextMessageIsHandled) {
    Receiver r;
    int calls = 0;
    r.sdk->OnResult = [&](int, const std::string&) { ++calls; };
    // Unlike "not json" above, these payloads parse but do not fit: the outer value is not an
    // object, a field is null, or the code is not a whole number. 99999999999 is a whole number
    // but exceeds the 2147483647 a 32-bit int can hold. Each one must log exactly one error and
    // must not call the handler with a guessed value.
    for (const char* payload : {"[1, 2]", "\"text\"", R"({"code": "ten"})", R"({"code": null})", R"({"msg": null})",
                                R"({"code": 1.5})", R"({"code": 99999999999})"}) {
        std::size_t errors = ErrorCount();
        r.Send("OnResult", payload);
        EXPECT_EQ(calls, 0) << payload;
        EXPECT_EQ(ErrorCount(), errors + 1) << payload;
    }
    // The receiver still works after the refused messages, so one bad payload does not stop later
    // results.
    r.Send("OnResult", R"({"code": 8})");
    EXPECT_EQ(calls, 1);
}

TEST(ZefSDKCallback, LoginSwitchLogoutAndInitReachTheirSlots) {
    Receiver r;
    std::vector<std::string> seen;
    r.sdk->OnInitSuc = [&] { seen.push_back("init"); };
    r.sdk->OnLoginSuc = [&](const ZefSDKLoginResult& result) { seen.push_back("login " + std::to_string(result.userID)); };
    r.sdk->OnSwitch = [&](const std::string& msg) { seen.push_back("switch " + msg); };
    r.sdk->OnLogout = [&] { seen.push_back("logout"); };

    r.Send("OnInitSuc");
    r.Send("OnLoginSuc", R"({"success": true, "user_id": 5, "token": "tok-5"})");
    // A login without readable data is dropped, whereas OnResult passes on defaults for the same
    // text; a success with an invented user would be worse than none.
    r.Send("OnLoginSuc", "not json");
    r.Send("OnLoginSuc", "");
    // This payload is handed over as it is, without parsing or trimming, so its leading space
    // gives two spaces after "switch" in the expected text.
    r.Send("OnSwitchLogin", " as {sent} ");
    r.Send("OnLogout");
    EXPECT_EQ(seen, (std::vector<std::string>{"init", "login 5", "switch  as {sent} ", "logout"}));
    // All three login messages are logged, including the two that reached no handler.
    EXPECT_EQ(Log::Count("OnLoginSuc:"), 3u);
    // The token must not appear in any captured line, so whatever is logged about a login has to
    // leave it out.
    for (auto& line : Log::Captured()) EXPECT_EQ(line.text.find("tok-5"), std::string::npos) << line.text;
}

TEST(ZefSDKCallback, SlotsAreReadWhenEachMessageArrives) {
    Receiver r;
    std::size_t errors = ErrorCount();
    // Both slots are still unset here, and calling an empty std::function would throw.
    r.Send("OnInitSuc");
    r.Send("OnLogout");
    EXPECT_EQ(ErrorCount(), errors) << "an empty slot ignores its message";

    int first = 0, second = 0;
    r.sdk->OnInitSuc = [&] { ++first; };
    r.Send("OnInitSuc");
    // Replaced between two messages: the first handler stays at one call, so the receiver cannot
    // be keeping an earlier copy of the slot.
    r.sdk->OnInitSuc = [&] { ++second; };
    r.Send("OnInitSuc");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(ZefSDKCode, TheSdkResultCodes) {
    // The numbers are written out because OnResult carries the code as a plain integer;
    // renumbering a constant would change what an incoming result means. They are not continuous:
    // after 16 the next one is 23.
    const std::pair<int, int> codes[] = {
        {ZefSDKCode::CODE_NO_NETWORK, 0},
        {ZefSDKCode::CODE_INIT_SUCCESS, 1},
        {ZefSDKCode::CODE_INIT_FAIL, 2},
        {ZefSDKCode::CODE_UNINIT, 3},
        {ZefSDKCode::CODE_LOGIN_SUCCESS, 4},
        {ZefSDKCode::CODE_LOGIN_FAIL, 5},
        {ZefSDKCode::CODE_LOGIN_TIMEOUT, 6},
        {ZefSDKCode::CODE_UNLOGIN, 7},
        {ZefSDKCode::CODE_LOGOUT_SUCCESS, 8},
        {ZefSDKCode::CODE_LOGOUT_FAIL, 9},
        {ZefSDKCode::CODE_PAY_SUCCESS, 10},
        {ZefSDKCode::CODE_PAY_FAIL, 11},
        {ZefSDKCode::CODE_PARAM_ERROR, 12},
        {ZefSDKCode::CODE_PARAM_NOT_COMPLETE, 13},
        {ZefSDKCode::CODE_SUBMIT_EXTRA_DADA_SUCCESS, 14},
        {ZefSDKCode::CODE_UPDATE_URL, 15},
        {ZefSDKCode::CODE_GET_ONLINE_TIME, 16},
        {ZefSDKCode::CODE_SHARE_SUCCESS, 23},
        {ZefSDKCode::CODE_SHARE_FAILED, 24},
        {ZefSDKCode::CODE_UPDATE_SUCCESS, 25},
    };
    for (auto [constant, wire] : codes) EXPECT_EQ(constant, wire);
}
