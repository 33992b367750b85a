/*
 * Gathers device, channel and login data into a common record and into Telvo's two property lists,
 * which Telvo then merges into its events. Init fills everything and must run first: it sets the
 * token without which Telvo sends nothing, and it blanks the login properties that SetSDKData
 * fills later. QualityChanged and ChangePublicIP update single entries afterwards. SDK values come
 * through wrappers that turn a failure into an empty or zero value, so one failing call does not
 * stop the rest.
 */
#include "framework/services/TelvoSender.h"

#include <sys/utsname.h>

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/java/android/AndroidHost.h"
#include "engine/net/Reachability.h"
#include "framework/net/TServerTime.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/services/BuildSettings.h"
#include "framework/services/QualitySettingManager.h"
#include "framework/services/Telvo.h"

namespace prelude {

// Set at the end of Init; until then AppOpen_CN and QualityChanged do nothing.
bool TelvoSender::isInit = false;
std::int64_t TelvoSender::totalPay = 0;
std::int64_t TelvoSender::activeTime = 0;

namespace {

TelvoSender::Common common;
StaticReset reset([] {
    TelvoSender::isInit = false;
    TelvoSender::totalPay = 0;
    TelvoSender::activeTime = 0;
    common = {};
});

// SDK calls never pass a failure on: it is logged and the call answers the default.
template <class F>
auto Sdk(const char* name, F&& call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::exception& e) {
        Log::Error(std::string("TelvoSender: ZefSDKInterface.") + name + ": " + e.what());
        return {};
    }
}
// value_or covers two cases with the same "": a call that threw and a call that had no value to
// give.
std::string SdkText(const char* name, SdkString (ZefSDKInterface::*method)()) {
    return Sdk(name, [&] { return (ZefSDKInterface::Instance()->*method)(); }).value_or("");
}
std::int32_t SdkInt(const char* name, std::int32_t (ZefSDKInterface::*method)()) {
    return Sdk(name, [&] { return (ZefSDKInterface::Instance()->*method)(); });
}

// Joins the system name and the kernel release with a space, falling back to plain "Linux" when
// uname fails.
std::string OperatingSystem() {
    utsname name{};
    if (uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + " " + name.release;
}

std::string QualityName() {
    return std::string(QualitySettingManager::NameOf(QualitySettingManager::Instance()->currentQualityLevel));
}

}  // namespace

void TelvoSender::Init() {
    World& world = World::Current();
    const BuildSettings& settings = BuildSettings::Current();
    Telvo::Token = settings.analyticsToken;
    // Has to be set before SuperProperties and the common record are built, since both copy it. If
    // the SDK gives "", Telvo::SendEvent falls back to its stored or generated identity.
    Telvo::DistinctID = SdkText("GetDeviceUID", &ZefSDKInterface::GetDeviceUID);

    const auto& app = world.application();
    const auto& screen = world.screen();
    std::string localIp = Reachability::DeviceIPv4Address();
    bool android = app.platform == Platform::Android;
    const DeviceProfile device = AndroidHost::device();
    // The assignment replaces the whole list, so super properties added before Init are lost.
    // chinaProperties below is updated key by key and keeps entries that Init does not name.
    Telvo::SuperProperties = {{"deviceID", Telvo::DistinctID},
                              {"platform", RuntimePlatformName(app.platform)},
                              {"quality", QualityName()},
                              {"resolution", std::to_string(screen.width) + "x" + std::to_string(screen.height)},
                              {"language", SystemLanguageName(app.systemLanguage)},
                              {"os", OperatingSystem()},
                              {"localip", localIp}};

    Common& c = common;
    c.ip = localIp;
    c.udid = Telvo::DistinctID;
    c.udid_random = SdkText("GetDeviceRandomUID", &ZefSDKInterface::GetDeviceRandomUID);
    c.imei = SdkText("GetDeviceIMEI", &ZefSDKInterface::GetDeviceIMEI);
    c.android_id = SdkText("GetAndroidID", &ZefSDKInterface::GetAndroidID);
    // Any platform other than Android is reported as pc.
    c.group_id = static_cast<std::int32_t>(android ? GroupType::android : GroupType::pc);
    c.channel_id = SdkInt("GetCurrChannel", &ZefSDKInterface::GetCurrChannel);
    c.sub_channel_id = SdkInt("GetCurrChannelSub", &ZefSDKInterface::GetCurrChannelSub);
    c.brand = device.deviceModel;
    // Four parts joined by "#": processor type X with 8 processors, frequency 2400 and graphics
    // device Y gives X#8#2400#Y.
    c.device_model = fmt::format("{}#{}#{}#{}", device.processorType, device.processorCount, device.processorFrequency, app.graphicsDeviceName);
    // Length is the height and width the width: a screen 1080 wide and 1920 high gives length 1920
    // and width 1080, beside a "resolution" of 1080x1920.
    c.screen_length = screen.height;
    c.screen_width = screen.width;
    c.os_version = SdkText("GetOSVersion", &ZefSDKInterface::GetOSVersion);
    c.network_type = SdkText("GetNetworkType", &ZefSDKInterface::GetNetworkType);
    c.app_channel = SdkText("GetCurrChannelName", &ZefSDKInterface::GetCurrChannelName);
    c.app_version = app.version;
    // Kept as text, so a failed call leaves "0" and not an empty string. appID and sdkVersion go
    // into the common record only, not into the report properties.
    c.appID = std::to_string(SdkInt("GetAppID", &ZefSDKInterface::GetAppID));
    c.sdkVersion = SdkText("GetZefSDKVersionCode", &ZefSDKInterface::GetZefSDKVersionCode);
    c.commonData = SdkText("GetCommonInfo", &ZefSDKInterface::GetCommonInfo);
    c.platform_tag = settings.platformTag;

    // Init assigns no value to oaid, idfa, caid and is_emulator, so they go out as the record
    // holds them, by default "" and 0. Username, sdkUid and token start empty here, so running
    // Init after SetSDKData would blank them again.
    TelvoProperties& p = Telvo::chinaProperties;
    for (auto [key, value] : std::initializer_list<std::pair<const char*, Json>>{
             {"udid", c.udid},           {"udid_random", c.udid_random},   {"imei", c.imei},
             {"oaid", c.oaid},           {"idfa", c.idfa},                 {"caid", c.caid},
             {"android_id", c.android_id}, {"group_id", c.group_id},       {"platform_tag", c.platform_tag},
             {"channel_id", c.channel_id}, {"sub_channel_id", c.sub_channel_id}, {"is_emulator", c.is_emulator},
             {"brand", c.brand},         {"device_model", c.device_model}, {"screen_length", c.screen_length},
             {"screen_width", c.screen_width}, {"os_version", c.os_version}, {"network_type", c.network_type},
             {"app_channel", c.app_channel}, {"app_version", c.app_version}, {"commonData", c.commonData},
             {"username", ""},           {"sdkUid", ""},                   {"token", ""}})
        Telvo::Set(p, key, value);
    isInit = true;
}

void TelvoSender::SetSDKData() {
    auto login = Sdk("GetSDKLoginAuthResult", [] { return ZefSDKInterface::Instance()->GetSDKLoginAuthResult(); });
    // Without a login result the earlier login data stays as it is; with one, a missing field
    // becomes "" and replaces the old value.
    if (!login) return;
    common.sdkUsername = login->userName.value_or("");
    common.sdkUid = login->sdkUserID.value_or("");
    common.token = login->token.value_or("");
    Telvo::Set(Telvo::chinaProperties, "username", common.sdkUsername);
    Telvo::Set(Telvo::chinaProperties, "sdkUid", common.sdkUid);
    Telvo::Set(Telvo::chinaProperties, "token", common.token);
}

void TelvoSender::QualityChanged() {
    // Nothing is lost by skipping this before Init, which reads the current level itself.
    if (isInit) Telvo::Set(Telvo::SuperProperties, "quality", QualityName());
}

void TelvoSender::ChangePublicIP(const std::string& ip) {
    // Until this call the record holds the local address that Init found, and Init puts no "ip"
    // entry in chinaProperties.
    common.ip = ip;
    Telvo::Set(Telvo::chinaProperties, "ip", ip);
}

void TelvoSender::AppOpen_CN() {
    if (!isInit) return;
    activeTime = TServerTime::getCurServerTimeTicks();
    Telvo::SendEvent("Activation", nullptr, TelvoType::LogP1);
}

void TelvoSender::DeathLog(const std::string& dungeonID, const std::string& gameMode, std::int32_t deathCount, std::int32_t lastDamage,
                           const std::string& lastHitter, std::int32_t characterID, std::int32_t Level) {
    // These keys must differ from the super properties and from distinct_id and token, or
    // SendEvent throws TelvoError. Passing the local list by pointer works because SendEvent turns
    // it into JSON before it returns.
    TelvoProperties properties = {{"dungeonID", dungeonID}, {"gamemode", gameMode},     {"deathcount", deathCount},
                                  {"lastdamage", lastDamage}, {"lasthitter", lastHitter}, {"characterID", characterID},
                                  {"characterLevel", Level}};
    Telvo::SendEvent("AC_DEATH_LOG_CL", &properties, TelvoType::Base);
}

// Returns a copy, so changes made by the caller do not reach later reports.
TelvoSender::Common TelvoSender::GetCNCommon() { return common; }

}  // namespace prelude
