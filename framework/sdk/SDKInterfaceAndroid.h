#pragma once
#include <string>

#include "engine/java/JavaObject.h"
#include "framework/sdk/ZefSDKInterface.h"

namespace prelude {

// The SDK on the phone: every operation is a Java method of the current activity, called by name.
// A failing call is logged and answers false, 0 or none; nothing from Java passes to the game.
class SDKInterfaceAndroid : public ZefSDKInterface {
public:
    // Reads the activity from the player class; a JavaException passes to the caller.
    SDKInterfaceAndroid();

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

private:
    void SDKCall(const std::string& method);
    void SDKCall(const std::string& method, const std::string& argument);
    // R is bool, std::int32_t or SdkString.
    template <class R>
    R SDKCall(const std::string& method);

    JavaObject zefSDKObj;
};

}  // namespace prelude
