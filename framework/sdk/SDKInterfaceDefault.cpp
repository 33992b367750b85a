/*
 * Fulfils ZefSDKInterface on a host without the SDK by throwing, so a call fails at its call site
 * instead of returning an invented value. NotImplementedError derives from std::logic_error, so a
 * handler for std::exception catches it too. The methods keep no state, need no order of calls and
 * run none of the inherited handler slots.
 */
#include "framework/sdk/SDKInterfaceDefault.h"

namespace prelude {

void SDKInterfaceDefault::Init() { throw NotImplementedError(); }
void SDKInterfaceDefault::Login() { throw NotImplementedError(); }
// The guarded operations throw too, rather than answering false for "not supported", so their
// result cannot serve as a test here.
bool SDKInterfaceDefault::SwitchLogin() { throw NotImplementedError(); }
bool SDKInterfaceDefault::Logout() { throw NotImplementedError(); }
bool SDKInterfaceDefault::ShowAccountCenter() { throw NotImplementedError(); }
bool SDKInterfaceDefault::SubmitGameData(const ZefSDKExtraGameData&) { throw NotImplementedError(); }
bool SDKInterfaceDefault::SDKExit() { throw NotImplementedError(); }
void SDKInterfaceDefault::Pay(const ZefSDKPayParams2&) { throw NotImplementedError(); }
bool SDKInterfaceDefault::IsDebug() { throw NotImplementedError(); }
// Asking first does not spare a caller the exception: IsSupportLogout() followed by Logout()
// already ends at the query.
bool SDKInterfaceDefault::IsSupportLogout() { throw NotImplementedError(); }
bool SDKInterfaceDefault::IsSupportSwitchLogin() { throw NotImplementedError(); }
bool SDKInterfaceDefault::IsSupportExit() { throw NotImplementedError(); }
bool SDKInterfaceDefault::IsSupportAccountCenter() { throw NotImplementedError(); }
bool SDKInterfaceDefault::IsSupportSubmitExtraData() { throw NotImplementedError(); }
std::int32_t SDKInterfaceDefault::GetAppID() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetAppKey() { throw NotImplementedError(); }
std::int32_t SDKInterfaceDefault::GetCurrChannel() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetCurrChannelName() { throw NotImplementedError(); }
std::int32_t SDKInterfaceDefault::GetCurrChannelSub() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetCurrChannelSubName() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetZefSDKUserID() { throw NotImplementedError(); }
std::optional<ZefSDKLoginResult> SDKInterfaceDefault::GetSDKLoginAuthResult() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetDeviceUID() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetDeviceRandomUID() { throw NotImplementedError(); }
// Returns a present string rather than none, so a caller may read it without a check.
SdkString SDKInterfaceDefault::GetNetworkType() { return std::string(); }
SdkString SDKInterfaceDefault::GetDeviceIMEI() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetAndroidID() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetZefSDKVersionCode() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetSDKVersionCode() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetSDKExtension() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetCommonInfo() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetAppVersionName() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetOSVersion() { throw NotImplementedError(); }
SdkString SDKInterfaceDefault::GetDevice() { throw NotImplementedError(); }
// Throws here, while SDKInterfaceAndroid answers with a string; code shared by both has to expect
// either.
SdkString SDKInterfaceDefault::GetIDFA() { throw NotImplementedError(); }

}  // namespace prelude
