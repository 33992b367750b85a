// Fuzz target for the SDK's messages as its Java side sends them: the first byte picks the
// method (one the receiver does not have included), the rest is the string argument. Beyond not
// crashing, a handler that is reached must see what the payload says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/java/JavaRuntime.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/ZefSDKRecords.h"

namespace {

using namespace prelude;

const char* const kMethods[] = {"OnInitSuc", "OnLoginSuc", "OnSwitchLogin", "OnLogout", "OnResult", "OnPaySuc"};

struct Seen {
    int calls = 0;
    std::optional<ZefSDKLoginResult> login;
    std::optional<std::pair<int, std::string>> result;
    std::optional<std::string> switched;
};

Seen seen;

World& TheWorld() {
    static World* world = [] {
        Log::SetConsole(false);
        auto* w = new World(WorldOptions{});
        AndroidHost::Install(*w);
        ZefSDKCallback::InitCallback();
        auto& sdk = *ZefSDKInterface::Instance();
        sdk.OnInitSuc = [] { ++seen.calls; };
        sdk.OnLogout = [] { ++seen.calls; };
        sdk.OnLoginSuc = [](const ZefSDKLoginResult& r) {
            ++seen.calls;
            seen.login = r;
        };
        sdk.OnSwitch = [](const std::string& msg) {
            ++seen.calls;
            seen.switched = msg;
        };
        sdk.OnResult = [](int code, const std::string& msg) {
            ++seen.calls;
            seen.result = {code, msg};
        };
        return w;
    }();
    return *world;
}

// The code a result payload carries, when it carries one that reads as an int.
std::optional<int> ExpectedCode(const std::string& payload) {
    try {
        JsonValue json = JsonValue::Parse(payload);
        const JsonValue* code = json.Find("code");
        if (!code) return 0;
        return sdk_text::ParseInt(sdk_text::Of(*code), "code");
    } catch (const JsonParseError&) {
        return 0;
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = TheWorld();
    if (size == 0) return 0;
    const std::string method = kMethods[data[0] % std::size(kMethods)];
    const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
    seen = Seen{};
    JavaRuntime::SendMessage(ZefSDKCallback::ObjectName, method, payload);
    world.Step();
    if (JavaRuntime::PendingMessages() != 0) std::abort();
    if (seen.calls > 1) std::abort();

    if (method == "OnSwitchLogin" && seen.switched != payload) std::abort();
    if ((method == "OnInitSuc" || method == "OnLogout") && seen.calls != 1) std::abort();
    if (method == "OnPaySuc" && seen.calls != 0) std::abort();
    if (method == "OnLoginSuc" && seen.login) {
        auto direct = ZefSDKLoginResult::parseSDKLoginResult(payload);
        if (!direct || direct->userID != seen.login->userID || direct->token != seen.login->token) std::abort();
    }
    if (method == "OnResult") {
        auto code = ExpectedCode(payload);
        if (seen.result && (!code || seen.result->first != *code)) std::abort();
    }

    // The records built from the same text must fail only with their own errors.
    try {
        ZefSDKParamsBean bean(payload);
    } catch (const JsonError&) {
    }
    try {
        ZefUserBean user(payload);
    } catch (const JsonError&) {
    }
    return 0;
}
