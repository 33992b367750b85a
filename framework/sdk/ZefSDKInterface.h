#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "framework/sdk/ZefSDKRecords.h"

namespace prelude {

// What an SDK implementation raises for an operation it does not provide.
class NotImplementedError : public std::logic_error {
public:
    NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}
};

// The one way to the publisher's SDK: login, logout, payment, role reports and the SDK's values.
// Its answers arrive later through the handler slots, from the callback receiver.
class ZefSDKInterface {
public:
    using InitSucHandler = std::function<void()>;
    using LoginSucHandler = std::function<void(const ZefSDKLoginResult& data)>;
    using LogoutHandler = std::function<void()>;
    using SwitchHandler = std::function<void(const std::string& msg)>;
    using OnResultHandler = std::function<void(std::int32_t code, const std::string& msg)>;

    // Each slot holds one handler; assigning replaces it. A handler that refers to a component
    // should capture a Ref to it, since the slot outlives scenes.
    InitSucHandler OnInitSuc;
    LoginSucHandler OnLoginSuc;
    LogoutHandler OnLogout;
    SwitchHandler OnSwitch;
    OnResultHandler OnResult;

    // Created on first use over the Java bridge. If the current activity cannot be read the
    // JavaException passes to the caller and the next call tries again.
    static ZefSDKInterface* Instance();
    // Forgets the instance (process-wide reset); the next Instance() makes a new one.
    static void ResetInstance();

    virtual ~ZefSDKInterface() = default;

    virtual void Init() = 0;
    virtual void Login() = 0;
    // The guarded operations answer whether the request went to the SDK (it supports it), not
    // whether it succeeded; that arrives through the handler slots.
    virtual bool SwitchLogin() = 0;
    virtual bool Logout() = 0;
    virtual bool ShowAccountCenter() = 0;
    virtual bool SubmitGameData(const ZefSDKExtraGameData& data) = 0;
    virtual bool SDKExit() = 0;
    virtual void Pay(const ZefSDKPayParams2& data) = 0;
    virtual bool IsDebug() = 0;
    virtual bool IsSupportLogout() = 0;
    virtual bool IsSupportSwitchLogin() = 0;
    virtual bool IsSupportExit() = 0;
    virtual bool IsSupportAccountCenter() = 0;
    virtual bool IsSupportSubmitExtraData() = 0;
    virtual std::int32_t GetAppID() = 0;
    virtual SdkString GetAppKey() = 0;
    virtual std::int32_t GetCurrChannel() = 0;
    virtual SdkString GetCurrChannelName() = 0;
    virtual std::int32_t GetCurrChannelSub() = 0;
    virtual SdkString GetCurrChannelSubName() = 0;
    virtual SdkString GetZefSDKUserID() = 0;
    virtual std::optional<ZefSDKLoginResult> GetSDKLoginAuthResult() = 0;
    virtual SdkString GetDeviceUID() = 0;
    virtual SdkString GetDeviceRandomUID() = 0;
    virtual SdkString GetNetworkType() = 0;
    virtual SdkString GetDeviceIMEI() = 0;
    virtual SdkString GetAndroidID() = 0;
    virtual SdkString GetZefSDKVersionCode() = 0;
    virtual SdkString GetSDKVersionCode() = 0;
    virtual SdkString GetSDKExtension() = 0;
    virtual SdkString GetCommonInfo() = 0;
    virtual SdkString GetAppVersionName() = 0;
    virtual SdkString GetOSVersion() = 0;
    virtual SdkString GetDevice() = 0;
    virtual SdkString GetIDFA() = 0;

    // The documents the SDK reads, members in the order its side expects.
    static std::string EncodeGameData(const ZefSDKExtraGameData& data);
    static std::string EncodePayParams(const ZefSDKPayParams& data);
    static std::string EncodePayParams2(const ZefSDKPayParams2& data);

private:
    static std::unique_ptr<ZefSDKInterface> _instance;
};

}  // namespace prelude
