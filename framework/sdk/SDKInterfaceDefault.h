/*
 * Declares a concrete ZefSDKInterface that needs no Java bridge: it overrides each pure virtual
 * operation of the base and adds no data of its own, so it can be constructed without a current
 * activity.
 */
#pragma once
#include "framework/sdk/ZefSDKInterface.h"

namespace prelude {

// For hosts without the SDK: every operation raises NotImplementedError except GetNetworkType,
// which answers "".
class SDKInterfaceDefault : public ZefSDKInterface {
public:
    // An operation added to the base as pure virtual needs an override here as well, or this class
    // becomes abstract and can no longer be created.
    void Init() override;
    void Login() override;
    bool SwitchLogin() override;
    bool Logout() override;
    bool ShowAccountCenter() override;
    bool SubmitGameData(const ZefSDKExtraGameData& data) override;
    bool SDKExit() override;
    void Pay(const ZefSDKPayParams2& data) override;
    bool IsDebug() override;
    bool IsSupportLogout() override;
    bool IsSupportSwitchLogin() override;
    bool IsSupportExit() override;
    bool IsSupportAccountCenter() override;
    bool IsSupportSubmitExtraData() override;
    std::int32_t GetAppID() override;
    SdkString GetAppKey() override;
    std::int32_t GetCurrChannel() override;
    SdkString GetCurrChannelName() override;
    std::int32_t GetCurrChannelSub() override;
    SdkString GetCurrChannelSubName() override;
    SdkString GetZefSDKUserID() override;
    // The return type allows none, but this class does not use it to report a missing login; it
    // throws.
    std::optional<ZefSDKLoginResult> GetSDKLoginAuthResult() override;
    SdkString GetDeviceUID() override;
    SdkString GetDeviceRandomUID() override;
    SdkString GetNetworkType() override;
    SdkString GetDeviceIMEI() override;
    SdkString GetAndroidID() override;
    SdkString GetZefSDKVersionCode() override;
    SdkString GetSDKVersionCode() override;
    SdkString GetSDKExtension() override;
    SdkString GetCommonInfo() override;
    SdkString GetAppVersionName() override;
    SdkString GetOSVersion() override;
    SdkString GetDevice() override;
    SdkString GetIDFA() override;
};

}  // namespace prelude
