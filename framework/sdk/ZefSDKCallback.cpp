/*
 * Carries messages from the SDK's Java side to the game's handlers. InitCallback() finds or makes
 * the scene object that receives them, and the receiver's constructor ties each message name to a
 * method. That method decodes the payload where needed, then calls the matching slot of
 * ZefSDKInterface if it is filled; a message that finds an empty slot is dropped. The shared
 * _instance is read and written under _lock, by the reset as well.
 */
#include "framework/sdk/ZefSDKCallback.h"

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/sdk/ZefSDKInterface.h"

namespace prelude {

Ref<ZefSDKCallback> ZefSDKCallback::_instance;
std::mutex ZefSDKCallback::_lock;

StaticReset ZefSDKCallback::reset_([] {
    std::lock_guard lock(_lock);
    _instance = nullptr;
});

ZefSDKCallback* ZefSDKCallback::InitCallback() {
    // Held over both the test and the creation, so two threads cannot each make a receiver.
    std::lock_guard lock(_lock);
    if (!_instance) {
        World& world = World::Current();
        if (SceneObject* existing = world.FindObject(ObjectName)) {
            // A receiver already there (from scene data) is taken as it is: a second one would
            // answer every SDK message twice, a payment result included.
            if (auto* receiver = existing->GetComponent<ZefSDKCallback>()) _instance = receiver;
            else _instance = existing->AddComponent<ZEfSdkCallbackAndroid>();
        } else {
            SceneObject* object = world.CreateObject(ObjectName);
            _instance = object->AddComponent<ZEfSdkCallbackAndroid>();
            // The new receiver has to outlive the scene it was made in, since an answer may come
            // after a scene change.
            world.DontDestroyOnLoad(object);
        }
    }
    return _instance.Get();
}

ZEfSdkCallbackAndroid::ZEfSdkCallbackAndroid() {
    // The strings are the names that arrive with the messages, so renaming a method must leave
    // them unchanged.
    OnMessage("OnInitSuc", [this](const std::string&) { OnInitSuc(); });
    OnMessage("OnLoginSuc", [this](const std::string& argument) { OnLoginSuc(argument); });
    OnMessage("OnSwitchLogin", [this](const std::string& argument) { OnSwitchLogin(argument); });
    OnMessage("OnLogout", [this](const std::string&) { OnLogout(); });
    OnMessage("OnResult", [this](const std::string& argument) { OnResult(argument); });
}

// Each handler is copied out of its slot before the call, so a handler that replaces itself
// runs to its end.

void ZEfSdkCallbackAndroid::OnInitSuc() {
    if (auto handler = ZefSDKInterface::Instance()->OnInitSuc) handler();
}

void ZEfSdkCallbackAndroid::OnLoginSuc(const std::string& jsonData) {
    // Not the payload: it carries the login token.
    Log::Error("OnLoginSuc:");
    auto result = ZefSDKLoginResult::parseSDKLoginResult(jsonData);
    // Text that is not JSON ends here without a call; JSON of the wrong form has already left as
    // an SdkFormatError.
    if (!result) return;
    if (auto handler = ZefSDKInterface::Instance()->OnLoginSuc) handler(*result);
}

void ZEfSdkCallbackAndroid::OnSwitchLogin(const std::string& data) {
    if (auto handler = ZefSDKInterface::Instance()->OnSwitch) handler(data);
}

void ZEfSdkCallbackAndroid::OnLogout() {
    if (auto handler = ZefSDKInterface::Instance()->OnLogout) handler();
}

void ZEfSdkCallbackAndroid::OnResult(const std::string& jsonData) {
    std::int32_t code = 0;
    std::string msg;
    std::optional<JsonValue> json;
    // Text that is not JSON is no error here: json stays empty and the handler gets code 0 and an
    // empty msg. For {"code":10,"msg":"ok"} it gets 10 and "ok"; for {"msg":"ok"} the code stays
    // 0.
    try {
        json = JsonValue::Parse(jsonData);
    } catch (const JsonParseError&) {
    }
    if (json) {
        if (!json->IsObject()) throw SdkFormatError("OnResult: the payload is JSON but not an object");
        if (const JsonValue* c = json->Find("code")) {
            if (c->IsNull()) throw SdkFormatError("OnResult: \"code\" is null");
            code = sdk_text::ParseInt(sdk_text::Of(*c), "code");
        }
        if (const JsonValue* m = json->Find("msg")) {
            if (m->IsNull()) throw SdkFormatError("OnResult: \"msg\" is null");
            msg = sdk_text::Of(*m);
        }
    }
    if (auto handler = ZefSDKInterface::Instance()->OnResult) handler(code, msg);
}

}  // namespace prelude
