#pragma once
#include <mutex>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/StaticState.h"
#include "engine/java/MessageReceiver.h"
#include "framework/sdk/ZefSDKCode.h"

namespace prelude {

// Receives the SDK's answers: its Java side sends them to the scene object "(zefsdk_callback)".
class ZefSDKCallback : public MessageReceiver {
public:
    static constexpr const char* ObjectName = "(zefsdk_callback)";

    // Makes the receiver once and answers it ever after.
    static ZefSDKCallback* InitCallback();

protected:
    static Ref<ZefSDKCallback> _instance;
    static std::mutex _lock;

private:
    static StaticReset reset_;
};

// Turns each SDK message into a call of the matching handler slot of ZefSDKInterface, read from
// the instance as the message arrives.
class ZEfSdkCallbackAndroid : public ZefSDKCallback {
public:
    ZEfSdkCallbackAndroid();

    void OnInitSuc();
    void OnLoginSuc(const std::string& jsonData);
    void OnSwitchLogin(const std::string& data);
    void OnLogout();
    // SdkFormatError for a payload that is JSON but not an object, or whose "code" or "msg" is
    // null or "code" not a whole number; such a message reaches no handler.
    void OnResult(const std::string& jsonData);
};

}  // namespace prelude
