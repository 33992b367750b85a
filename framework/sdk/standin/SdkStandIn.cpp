#include "framework/sdk/standin/SdkStandIn.h"

#include <memory>
#include <sstream>

#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/PackagePath.h"
#include "engine/core/Resources.h"
#include "engine/core/World.h"
#include "engine/java/JavaRuntime.h"
#include "engine/java/android/AndroidHost.h"
#include "engine/json/JsonWriter.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKCode.h"

namespace prelude {
namespace {

enum class ValueKind { Int, String };

struct ValueMethod {
    const char* name;
    ValueKind kind;
};

// The getters whose answers come straight from the configuration.
constexpr ValueMethod kValueMethods[] = {
    {"getAppID", ValueKind::Int},
    {"getAppKey", ValueKind::String},
    {"getCurrChannel", ValueKind::Int},
    {"getCurrChannelName", ValueKind::String},
    {"getCurrChannelSub", ValueKind::Int},
    {"getCurrChannelSubName", ValueKind::String},
    {"getDeviceUID", ValueKind::String},
    {"getDeviceRandomUID", ValueKind::String},
    {"getNetworkType", ValueKind::String},
    {"getDeviceIMEI", ValueKind::String},
    {"getAndroidID", ValueKind::String},
    {"getZefSDKVersionCode", ValueKind::String},
    {"getSDKVersionCode", ValueKind::String},
    {"getSDKExtension", ValueKind::String},
    {"getCommonInfo", ValueKind::String},
    {"getAppVersionName", ValueKind::String},
    {"getOSVersion", ValueKind::String},
    {"getDevice", ValueKind::String},
};

// Every SDK method the activity has, for checking the names a configuration lists.
const std::set<std::string>& SdkMethodNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> n = {"initSDK",
                                   "login",
                                   "switchLogin",
                                   "logout",
                                   "showAccountCenter",
                                   "submitExtraData",
                                   "exit",
                                   "pay",
                                   "isDebug",
                                   "isSupportLogout",
                                   "isSupportSwitchLogin",
                                   "isSupportExit",
                                   "isSupportAccountCenter",
                                   "isSupportSubmitExtraData",
                                   "getSDKUserID",
                                   "getSDKAuthResult"};
        for (auto& v : kValueMethods) n.insert(v.name);
        return n;
    }();
    return names;
}

const std::set<std::string> kCallbackMethods = {"OnInitSuc", "OnLoginSuc", "OnSwitchLogin", "OnLogout", "OnResult"};

// ---- reading the configuration ----

class ConfigReader {
public:
    explicit ConfigReader(std::string origin) : origin_(std::move(origin)) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& problem) const {
        throw SdkStandInConfigError(origin_ + ": " + (where.empty() ? "" : where + ": ") + problem);
    }

    void ExpectObject(const JsonValue& v, const std::string& where) const {
        if (!v.IsObject()) Fail(where, "expected an object");
    }
    void OnlyMembers(const JsonValue& v, const std::string& where, std::initializer_list<const char*> allowed) const {
        for (auto& m : v.Members()) {
            bool known = false;
            for (const char* a : allowed) known = known || m.name == a;
            if (!known) {
                std::string list;
                for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
                Fail(Join(where, m.name), "unknown member (known: " + list + ")");
            }
        }
    }
    bool Bool(const JsonValue& v, const std::string& where) const {
        if (!v.IsBoolean()) Fail(where, "expected true or false");
        return v.AsBool();
    }
    double Seconds(const JsonValue& v, const std::string& where) const {
        if (!v.IsNumber() || v.AsDouble() < 0 || v.AsDouble() > 1e9) Fail(where, "expected seconds, 0 or more");
        return v.AsDouble();
    }
    std::string String(const JsonValue& v, const std::string& where) const {
        if (!v.IsString()) Fail(where, "expected a string");
        return v.AsString();
    }
    // "answer" (one of `answers`) and "delay"; the caller has checked which members may be there.
    void Answer(const JsonValue& v, const std::string& where, SdkStandInConfig::Answer& out,
                std::initializer_list<const char*> answers) const {
        if (auto* a = v.Find("answer")) {
            std::string answer = String(*a, Join(where, "answer"));
            bool known = false;
            std::string list;
            for (const char* k : answers) {
                known = known || answer == k;
                list += (list.empty() ? "" : ", ") + std::string(k);
            }
            if (!known) Fail(Join(where, "answer"), "'" + answer + "' is not one of " + list);
            out.answer = answer;
        }
        if (auto* d = v.Find("delay")) out.delay = Seconds(*d, Join(where, "delay"));
    }
    void Guarded(const JsonValue& v, const std::string& where, SdkStandInConfig::Guarded& out,
                 std::initializer_list<const char*> answers) const {
        ExpectObject(v, where);
        if (answers.size() == 0) OnlyMembers(v, where, {"supported"});
        else OnlyMembers(v, where, {"supported", "answer", "delay"});
        if (auto* s = v.Find("supported")) out.supported = Bool(*s, Join(where, "supported"));
        Answer(v, where, out.reply, answers);
    }

    static std::string Join(const std::string& where, const std::string& name) { return where.empty() ? name : where + "." + name; }

private:
    std::string origin_;
};

// ---- the SDK on the activity ----

class StandIn : public std::enable_shared_from_this<StandIn> {
public:
    explicit StandIn(SdkStandInConfig config) : config_(std::move(config)) {}

    void InstallOn(HostObject& activity, World& world);

private:
    void Define(HostObject& activity, const std::string& method, HostObject::Method body);
    void Emit(Json event) const {
        if (World::HasCurrent()) World::Current().events().Emit(std::move(event));
    }
    void Called(const std::string& method, const std::string* argument = nullptr) const {
        Json e = {{"event", "sdk"}, {"call", method}};
        if (argument) e["arg"] = *argument;
        Emit(std::move(e));
    }
    // Sends now, or after `delay` seconds of game time through a frame task, so that a fast
    // clock runs the SDK's delays as fast as everything else.
    void SendAfter(double delay, std::string method, std::string argument, std::function<void(StandIn&)> onSent = {});
    void SendNow(const std::string& method, const std::string& argument);
    // Uses no member: the stand-in may be gone when the wait ends, so it is reached through
    // `standIn`. A member all the same, since clang 14 cannot build free coroutines with the
    // fuzzer's instrumentation.
    FrameTask SendLater(std::weak_ptr<StandIn> standIn, double delay, std::function<void(StandIn&)> send);
    void SendResult(double delay, std::int32_t code, const std::string& msg);
    std::string LoginPayload() const;

    SdkStandInConfig config_;
    bool initialised_ = false;
    bool loggedIn_ = false;
};

FrameTask StandIn::SendLater(std::weak_ptr<StandIn> standIn, double delay, std::function<void(StandIn&)> send) {
    co_await WaitForSeconds{delay};
    // A stand-in replaced in the meantime sends nothing.
    if (auto s = standIn.lock()) send(*s);
}

void StandIn::SendAfter(double delay, std::string method, std::string argument, std::function<void(StandIn&)> onSent) {
    auto send = [method, argument, onSent](StandIn& s) {
        s.SendNow(method, argument);
        if (onSent) onSent(s);
    };
    if (delay <= 0 || !World::HasCurrent()) {
        send(*this);
        return;
    }
    World::Current().scheduler().Start(SendLater(weak_from_this(), delay, std::move(send)), nullptr, "SDK stand-in " + method);
}

void StandIn::SendNow(const std::string& method, const std::string& argument) {
    Log::Info("SDK stand-in: " + method + " sent to " + ZefSDKCallback::ObjectName);
    Json e = {{"event", "sdk"}, {"send", method}};
    // Result codes are worth seeing; other payloads may carry a login token.
    if (method == "OnResult") {
        try {
            JsonValue j = JsonValue::Parse(argument);
            if (auto* code = j.Find("code")) e["code"] = ParseOrderedJson(code->ToJson());
        } catch (const JsonError&) {
        }
    }
    Emit(std::move(e));
    JavaRuntime::SendMessage(ZefSDKCallback::ObjectName, method, argument);
}

void StandIn::SendResult(double delay, std::int32_t code, const std::string& msg) {
    Json j = NewJsonObject();
    AppendMember(j, "code", code);
    AppendMember(j, "msg", msg);
    SendAfter(delay, "OnResult", WriteJson(j));
}

std::string StandIn::LoginPayload() const {
    Json j = NewJsonObject();
    AppendMember(j, "success", true);
    for (const JsonMember& member : config_.user.Members()) AppendMember(j, member.name, ParseOrderedJson(member.value.ToJson()));
    return WriteJson(j);
}

void StandIn::Define(HostObject& activity, const std::string& method, HostObject::Method body) {
    if (config_.missingMethods.count(method)) {
        activity.Remove(method);
        return;
    }
    if (auto it = config_.throwingMethods.find(method); it != config_.throwingMethods.end()) {
        std::string text = it->second;
        auto colon = text.find(": ");
        std::string exceptionClass = text.substr(0, colon), message = colon == std::string::npos ? "" : text.substr(colon + 2);
        activity.Define(method, [self = shared_from_this(), method, exceptionClass, message](const JavaArgs&) -> JavaValue {
            self->Called(method);
            throw JavaException::Throw(exceptionClass, message);
        });
        return;
    }
    activity.Define(method, std::move(body));
}

void StandIn::InstallOn(HostObject& activity, World& world) {
    // The activity owns the methods and they own the stand-in; nothing owns it the other way.
    auto self = shared_from_this();
    HostObject* act = &activity;
    auto noArgs = [self, act](const std::string& method, std::function<JavaValue()> body) {
        return [self, act, method, body](const JavaArgs& args) {
            ExpectArgs<>(*act, method, args);
            self->Called(method);
            return body();
        };
    };
    auto stringArg = [self, act](const std::string& method, std::function<void(const std::string&)> body) {
        return [self, act, method, body](const JavaArgs& args) {
            auto [argument] = ExpectArgs<std::string>(*act, method, args);
            self->Called(method, &argument);
            body(argument);
            return JavaValue();
        };
    };
    StandIn& s = *this;

    Define(activity, "initSDK", noArgs("initSDK", [&s] {
               std::ostringstream line;
               line << "SDK stand-in: initSDK, answering " << s.config_.init.answer;
               if (s.config_.init.answer != "never") line << " after " << s.config_.init.delay << " s";
               Log::Info(line.str());
               if (s.config_.init.answer == "success")
                   s.SendAfter(s.config_.init.delay, "OnInitSuc", "", [](StandIn& t) { t.initialised_ = true; });
               else if (s.config_.init.answer == "fail")
                   s.SendResult(s.config_.init.delay, ZefSDKCode::CODE_INIT_FAIL, "init failed");
               return JavaValue();
           }));
    Define(activity, "login", noArgs("login", [&s] {
               auto& a = s.config_.login;
               if (!s.initialised_) s.SendResult(0, ZefSDKCode::CODE_UNINIT, "not initialised");
               else if (a.answer == "success")
                   s.SendAfter(a.delay, "OnLoginSuc", s.LoginPayload(), [](StandIn& t) { t.loggedIn_ = true; });
               else if (a.answer == "fail") s.SendResult(a.delay, ZefSDKCode::CODE_LOGIN_FAIL, "login failed");
               else if (a.answer == "timeout") s.SendResult(a.delay, ZefSDKCode::CODE_LOGIN_TIMEOUT, "login timed out");
               return JavaValue();
           }));
    Define(activity, "logout", noArgs("logout", [&s] {
               auto& a = s.config_.logout.reply;
               if (a.answer == "success") s.SendAfter(a.delay, "OnLogout", "", [](StandIn& t) { t.loggedIn_ = false; });
               else if (a.answer == "fail") s.SendResult(a.delay, ZefSDKCode::CODE_LOGOUT_FAIL, "logout failed");
               return JavaValue();
           }));
    Define(activity, "switchLogin", noArgs("switchLogin", [&s] {
               auto& a = s.config_.switchLogin.reply;
               if (a.answer == "success")
                   s.SendAfter(a.delay, "OnSwitchLogin", s.LoginPayload(), [](StandIn& t) { t.loggedIn_ = true; });
               return JavaValue();
           }));
    Define(activity, "submitExtraData", stringArg("submitExtraData", [&s](const std::string&) {
               auto& a = s.config_.submitExtraData.reply;
               if (a.answer == "success") s.SendResult(a.delay, ZefSDKCode::CODE_SUBMIT_EXTRA_DADA_SUCCESS, "submitted");
           }));
    Define(activity, "pay", stringArg("pay", [&s](const std::string&) {
               auto& a = s.config_.pay;
               if (!s.initialised_) s.SendResult(0, ZefSDKCode::CODE_UNINIT, "not initialised");
               else if (a.answer == "success") s.SendResult(a.delay, ZefSDKCode::CODE_PAY_SUCCESS, "pay success");
               else if (a.answer == "fail") s.SendResult(a.delay, ZefSDKCode::CODE_PAY_FAIL, "pay failed");
           }));
    Define(activity, "showAccountCenter", noArgs("showAccountCenter", [] { return JavaValue(); }));
    Define(activity, "exit", noArgs("exit", [] { return JavaValue(); }));

    Define(activity, "isDebug", noArgs("isDebug", [&s] { return JavaValue(s.config_.debug); }));
    Define(activity, "isSupportLogout", noArgs("isSupportLogout", [&s] { return JavaValue(s.config_.logout.supported); }));
    Define(activity, "isSupportSwitchLogin",
           noArgs("isSupportSwitchLogin", [&s] { return JavaValue(s.config_.switchLogin.supported); }));
    Define(activity, "isSupportExit", noArgs("isSupportExit", [&s] { return JavaValue(s.config_.exit.supported); }));
    Define(activity, "isSupportAccountCenter",
           noArgs("isSupportAccountCenter", [&s] { return JavaValue(s.config_.accountCenter.supported); }));
    Define(activity, "isSupportSubmitExtraData",
           noArgs("isSupportSubmitExtraData", [&s] { return JavaValue(s.config_.submitExtraData.supported); }));

    Define(activity, "getSDKUserID", noArgs("getSDKUserID", [&s] {
               const JsonValue* id = s.config_.user.Find("sdk_user_id");
               if (!s.loggedIn_ || !id) return JavaValue(std::string());
               return JavaValue(id->IsString() ? id->AsString() : ParseOrderedJson(id->ToJson()).dump());
           }));
    Define(activity, "getSDKAuthResult", noArgs("getSDKAuthResult", [&s] {
               return s.loggedIn_ ? JavaValue(s.LoginPayload()) : JavaValue(nullptr);
           }));
    for (auto& v : kValueMethods) {
        std::string name = v.name;
        JavaValue answer = v.kind == ValueKind::Int ? JavaValue(std::int32_t(0)) : JavaValue(std::string());
        if (auto it = config_.values.find(name); it != config_.values.end()) answer = it->second;
        Define(activity, name, noArgs(name, [answer] { return answer; }));
    }

    for (auto& scripted : config_.script) {
        SdkStandInConfig::Scripted copy = scripted;
        if (copy.at <= 0) {
            SendNow(copy.method, copy.argument);
            continue;
        }
        world.scheduler().Start(
            SendLater(weak_from_this(), copy.at, [copy](StandIn& t) { t.SendNow(copy.method, copy.argument); }), nullptr,
            "SDK stand-in script");
    }
}

}  // namespace

SdkStandInConfig ParseSdkStandInConfig(std::string_view text, const std::string& origin) {
    ConfigReader r(origin);
    JsonValue json;
    try {
        json = JsonValue::Parse(text);
    } catch (const JsonParseError& e) {
        r.Fail("", "not JSON: " + std::string(e.what()));
    }
    r.ExpectObject(json, "");
    r.OnlyMembers(json, "", {"init", "login", "logout", "switchLogin", "submitExtraData", "exit", "accountCenter", "pay", "debug",
                             "values", "missingMethods", "throwingMethods", "script"});
    SdkStandInConfig c;
    auto answerOnly = [&](const char* name, SdkStandInConfig::Answer& out, std::initializer_list<const char*> answers) {
        if (auto* v = json.Find(name)) {
            r.ExpectObject(*v, name);
            r.OnlyMembers(*v, name, {"answer", "delay"});
            r.Answer(*v, name, out, answers);
        }
    };
    answerOnly("init", c.init, {"success", "fail", "never"});
    answerOnly("pay", c.pay, {"success", "fail", "never"});
    if (auto* v = json.Find("login")) {
        r.ExpectObject(*v, "login");
        r.OnlyMembers(*v, "login", {"answer", "delay", "user"});
        r.Answer(*v, "login", c.login, {"success", "fail", "timeout", "never"});
        if (auto* u = v->Find("user")) {
            r.ExpectObject(*u, "login.user");
            c.user = *u;
        }
    }
    if (auto* v = json.Find("logout")) r.Guarded(*v, "logout", c.logout, {"success", "fail", "never"});
    if (auto* v = json.Find("switchLogin")) r.Guarded(*v, "switchLogin", c.switchLogin, {"success", "never"});
    if (auto* v = json.Find("submitExtraData")) r.Guarded(*v, "submitExtraData", c.submitExtraData, {"success", "never"});
    if (auto* v = json.Find("exit")) r.Guarded(*v, "exit", c.exit, {});
    if (auto* v = json.Find("accountCenter")) r.Guarded(*v, "accountCenter", c.accountCenter, {});
    if (auto* v = json.Find("debug")) c.debug = r.Bool(*v, "debug");
    if (auto* v = json.Find("values")) {
        r.ExpectObject(*v, "values");
        for (auto& [name, value] : v->Members()) {
            std::string where = "values." + name;
            const ValueMethod* method = nullptr;
            for (auto& m : kValueMethods)
                if (name == m.name) method = &m;
            if (!method) r.Fail(where, "not a getter with a configurable answer");
            if (method->kind == ValueKind::Int) {
                if (value.Kind() != JsonKind::Integer) r.Fail(where, "expected a 32-bit whole number");
                c.values[name] = JavaValue(static_cast<std::int32_t>(value.AsInt64()));
            } else {
                if (!value.IsString() && !value.IsNull()) r.Fail(where, "expected a string or null");
                c.values[name] = value.IsNull() ? JavaValue(nullptr) : JavaValue(value.AsString());
            }
        }
    }
    if (auto* v = json.Find("missingMethods")) {
        if (!v->IsArray()) r.Fail("missingMethods", "expected a list of method names");
        for (auto& m : v->Elements()) {
            std::string name = r.String(m, "missingMethods");
            if (!SdkMethodNames().count(name)) r.Fail("missingMethods", "'" + name + "' is not an SDK method");
            c.missingMethods.insert(name);
        }
    }
    if (auto* v = json.Find("throwingMethods")) {
        r.ExpectObject(*v, "throwingMethods");
        for (auto& [name, value] : v->Members()) {
            if (!SdkMethodNames().count(name)) r.Fail("throwingMethods." + name, "not an SDK method");
            c.throwingMethods[name] = r.String(value, "throwingMethods." + name);
        }
    }
    if (auto* v = json.Find("script")) {
        if (!v->IsArray()) r.Fail("script", "expected a list of messages");
        for (std::size_t i = 0; i < v->Size(); ++i) {
            const JsonValue& m = v->At(i);
            std::string where = "script[" + std::to_string(i) + "]";
            r.ExpectObject(m, where);
            r.OnlyMembers(m, where, {"at", "method", "argument"});
            SdkStandInConfig::Scripted s;
            if (auto* at = m.Find("at")) s.at = r.Seconds(*at, where + ".at");
            if (auto* method = m.Find("method")) s.method = r.String(*method, where + ".method");
            else r.Fail(where, "\"method\" is missing");
            if (!kCallbackMethods.count(s.method)) r.Fail(where + ".method", "'" + s.method + "' is not a callback the SDK sends");
            if (auto* argument = m.Find("argument")) s.argument = r.String(*argument, where + ".argument");
            c.script.push_back(std::move(s));
        }
    }
    return c;
}

SdkStandInConfig LoadSdkStandInConfig(const std::filesystem::path& file) {
    auto text = ReadTextFile(file);
    if (!text) throw SdkStandInConfigError(file.string() + ": cannot be read");
    return ParseSdkStandInConfig(*text, file.string());
}

void InstallSdkStandIn(World& world, const SdkStandInConfig& config) {
    if (!AndroidHost::Installed()) AndroidHost::Install(world);
    auto standIn = std::make_shared<StandIn>(config);
    standIn->InstallOn(AndroidHost::activity(), world);
}

void InstallSdkStandIn(World& world, const std::filesystem::path& configFile) {
    InstallSdkStandIn(world, LoadSdkStandInConfig(configFile));
    Log::Info("SDK stand-in configured from " + configFile.string());
}

void InstallSdkStandIn(World& world) {
    auto file = ResolveInPackage(world.application().packagePath, "sdk.json");
    if (!file) throw SdkStandInConfigError(file.error().Text());
    std::error_code ec;
    if (!world.application().packagePath.empty() && std::filesystem::exists(*file, ec)) {
        InstallSdkStandIn(world, *file);
        return;
    }
    InstallSdkStandIn(world, SdkStandInConfig{});
    Log::Info("SDK stand-in: the package has no sdk.json; initialisation succeeds after 0.5 s");
}

}  // namespace prelude
