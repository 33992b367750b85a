/*
 * Forwards SDK operations to Java methods of the current activity, bound by name at run time. The
 * SDKCall overloads are the one place where operations cross the bridge, and they catch and log
 * any std::exception there. Optional operations first ask the SDK whether it supports them and
 * send the request only on a yes. Requests that carry data are turned into one JSON string by the
 * base class's encoders before they are sent.
 */
#include "framework/sdk/SDKInterfaceAndroid.h"

#include "engine/core/Log.h"
#include "engine/java/android/AndroidHost.h"

namespace prelude {

SDKInterfaceAndroid::SDKInterfaceAndroid() {
    JavaClass player(AndroidHost::PlayerClass);
    // The activity is read once here; SDKCall uses this stored object and does not read
    // currentActivity again.
    zefSDKObj = player.GetStatic<JavaObject>("currentActivity");
}

void SDKInterfaceAndroid::SDKCall(const std::string& method) {
    try {
        zefSDKObj.Call<void>(method);
    } catch (const std::exception& e) {
        Log::Error(e.what());
    }
}

void SDKInterfaceAndroid::SDKCall(const std::string& method, const std::string& argument) {
    try {
        zefSDKObj.Call<void>(method, argument);
    } catch (const std::exception& e) {
        Log::Error(e.what());
    }
}

// The body can stay out of the header because the method is private and its uses are in this file,
// after this definition; a use from another source file would not link.
template <class R>
R SDKInterfaceAndroid::SDKCall(const std::string& method) {
    try {
        return zefSDKObj.Call<R>(method);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        // A failed isSupport... query therefore comes back as false, and the operation it guards
        // is not sent.
        return R{};
    }
}

// SDKCall without <R> picks the void overload, since R cannot be deduced from the arguments; a
// getter has to name its R.
void SDKInterfaceAndroid::Init() { SDKCall("initSDK"); }
void SDKInterfaceAndroid::Login() { SDKCall("login"); }

bool SDKInterfaceAndroid::SwitchLogin() {
    if (!IsSupportSwitchLogin()) return false;
    SDKCall("switchLogin");
    return true;
}

bool SDKInterfaceAndroid::Logout() {
    if (!IsSupportLogout()) return false;
    SDKCall("logout");
    return true;
}

bool SDKInterfaceAndroid::ShowAccountCenter() {
    if (!IsSupportAccountCenter()) return false;
    SDKCall("showAccountCenter");
    return true;
}

bool SDKInterfaceAndroid::SubmitGameData(const ZefSDKExtraGameData& data) {
    // The support query comes first, so no document is built or logged for an SDK that does not
    // take it.
    if (!IsSupportSubmitExtraData()) return false;
    SDKCall("submitExtraData", EncodeGameData(data));
    return true;
}

bool SDKInterfaceAndroid::SDKExit() {
    if (!IsSupportExit()) return false;
    SDKCall("exit");
    return true;
}

// Sent without a support query, unlike the guarded operations. The argument is encoded before
// SDKCall enters its try, so an exception from the encoder reaches the caller.
void SDKInterfaceAndroid::Pay(const ZefSDKPayParams2& data) { SDKCall("pay", EncodePayParams2(data)); }

bool SDKInterfaceAndroid::IsDebug() { return SDKCall<bool>("isDebug"); }
bool SDKInterfaceAndroid::IsSupportLogout() { return SDKCall<bool>("isSupportLogout"); }
bool SDKInterfaceAndroid::IsSupportSwitchLogin() { return SDKCall<bool>("isSupportSwitchLogin"); }
bool SDKInterfaceAndroid::IsSupportExit() { return SDKCall<bool>("isSupportExit"); }
bool SDKInterfaceAndroid::IsSupportAccountCenter() { return SDKCall<bool>("isSupportAccountCenter"); }
bool SDKInterfaceAndroid::IsSupportSubmitExtraData() { return SDKCall<bool>("isSupportSubmitExtraData"); }
std::int32_t SDKInterfaceAndroid::GetAppID() { return SDKCall<std::int32_t>("getAppID"); }
SdkString SDKInterfaceAndroid::GetAppKey() { return SDKCall<SdkString>("getAppKey"); }
std::int32_t SDKInterfaceAndroid::GetCurrChannel() { return SDKCall<std::int32_t>("getCurrChannel"); }
SdkString SDKInterfaceAndroid::GetCurrChannelName() { return SDKCall<SdkString>("getCurrChannelName"); }
std::int32_t SDKInterfaceAndroid::GetCurrChannelSub() { return SDKCall<std::int32_t>("getCurrChannelSub"); }
SdkString SDKInterfaceAndroid::GetCurrChannelSubName() { return SDKCall<SdkString>("getCurrChannelSubName"); }
// The Java name need not mirror the C++ one: this calls getSDKUserID, while GetZefSDKVersionCode
// keeps its Zef. A mistyped name still compiles and shows up only as a logged failure.
SdkString SDKInterfaceAndroid::GetZefSDKUserID() { return SDKCall<SdkString>("getSDKUserID"); }

std::optional<ZefSDKLoginResult> SDKInterfaceAndroid::GetSDKLoginAuthResult() {
    // A malformed answer is the SDK's failure too, and stays on this side of the bridge.
    try {
        // A failed Java call gives no string, which the parser answers with none, as it does for
        // text that is not JSON; neither case reaches the catch below.
        return ZefSDKLoginResult::parseSDKLoginResult(SDKCall<SdkString>("getSDKAuthResult"));
    } catch (const JsonError& e) {
        Log::Error(std::string("getSDKAuthResult: ") + e.what());
        return std::nullopt;
    }
}

SdkString SDKInterfaceAndroid::GetDeviceUID() { return SDKCall<SdkString>("getDeviceUID"); }
SdkString SDKInterfaceAndroid::GetDeviceRandomUID() { return SDKCall<SdkString>("getDeviceRandomUID"); }
SdkString SDKInterfaceAndroid::GetNetworkType() { return SDKCall<SdkString>("getNetworkType"); }
SdkString SDKInterfaceAndroid::GetDeviceIMEI() { return SDKCall<SdkString>("getDeviceIMEI"); }
SdkString SDKInterfaceAndroid::GetAndroidID() { return SDKCall<SdkString>("getAndroidID"); }
SdkString SDKInterfaceAndroid::GetZefSDKVersionCode() { return SDKCall<SdkString>("getZefSDKVersionCode"); }
SdkString SDKInterfaceAndroid::GetSDKVersionCode() { return SDKCall<SdkString>("getSDKVersionCode"); }
SdkString SDKInterfaceAndroid::GetSDKExtension() { return SDKCall<SdkString>("getSDKExtension"); }
SdkString SDKInterfaceAndroid::GetCommonInfo() { return SDKCall<SdkString>("getCommonInfo"); }
SdkString SDKInterfaceAndroid::GetAppVersionName() { return SDKCall<SdkString>("getAppVersionName"); }
SdkString SDKInterfaceAndroid::GetOSVersion() { return SDKCall<SdkString>("getOSVersion"); }
SdkString SDKInterfaceAndroid::GetDevice() { return SDKCall<SdkString>("getDevice"); }
// Does not go to Java. The answer is a present string, not none, unlike that of a failed getter
// call above.
SdkString SDKInterfaceAndroid::GetIDFA() { return std::string(); }

}  // namespace prelude
