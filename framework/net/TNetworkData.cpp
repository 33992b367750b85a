#include "framework/net/TNetworkData.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/assets/AssetBundleDownload.h"
#include "framework/net/SaveData_Main.h"

namespace prelude {

std::string TNetworkData::ipAddressArray;
std::string TNetworkData::_cdnURL;
std::string TNetworkData::_pvpInfoURL;
std::string TNetworkData::_matchServerPVPURL;
std::string TNetworkData::_matchServerPVEURL;
std::shared_ptr<TNetworkSetting> TNetworkData::_networkSetting;
std::string TNetworkData::_tradeAddress;
std::string TNetworkData::_apiServerURL;
std::string TNetworkData::_gatewayAddress;
std::string TNetworkData::_loginAddress;
std::string TNetworkData::_billingServerURL;
std::string TNetworkData::_clientLogURL;

namespace {
// A package without a usable setting stays without one: it is looked for (and reported) once.
bool settingUnusable = false;
}  // namespace

// Being a static member gives this lambda access to the private fields, which an object in the
// unnamed namespace would not have.
StaticReset TNetworkData::reset_([] {
    ipAddressArray.clear();
    // A new endpoint string has to be added to this list too, or it keeps its address across a
    // reset.
    for (auto* field : {&_cdnURL, &_pvpInfoURL, &_matchServerPVPURL, &_matchServerPVEURL, &_tradeAddress, &_apiServerURL,
                        &_gatewayAddress, &_loginAddress, &_billingServerURL, &_clientLogURL})
        field->clear();
    _networkSetting.reset();
    // Clearing the flag along with the setting lets the next networkSetting call try the package
    // again.
    settingUnusable = false;
});

namespace {

// The server list's address keys in record order, with the port each endpoint falls back to.
struct Endpoint {
    // The same key is written into the list text by BuiltInServerList and read back by
    // setServerIpAddress, so the spelling must match in both.
    const char* key;
    int defaultPort;
    bool scheme;  // the match servers are plain host:port
};
constexpr std::array<Endpoint, 8> kEndpoints = {{
    {"gatewayAddress", 8400, true},
    {"loginAddress", 8700, true},
    {"tradeAddress", 19900, true},
    {"clientLogURL", 8500, true},
    {"cdnURL", 20000, true},
    {"matchServerPVPURL", 37500, false},
    {"matchServerPVEURL", 37500, false},
    {"pvpInfoURL", 10500, true},
}};

struct ServerRecord {
    const char* name;
    // Pointers to members let the table stay constant while the actual hosts arrive later with the
    // setting: the record says which host to use, and BuiltInServerList applies it to the hosts it
    // is given.
    std::string TNetworkHosts::*host;
    std::string TNetworkHosts::*contentHost;
    std::string TNetworkHosts::*matchHost;
    // Ports are matched to endpoints by position alone. Reordering kEndpoints without reordering
    // these would silently pair addresses with the wrong ports.
    std::array<int, 8> ports;  // in kEndpoints order
};

// The position of a record is the server index that setServerIpAddress looks up, so inserting or
// moving one changes what an already stored index selects.
const std::array<ServerRecord, 7> kServerList = {{
    {"审核服", &TNetworkHosts::reviewHost, &TNetworkHosts::publicHost, &TNetworkHosts::reviewHost,
     {8400, 8700, 19900, 8500, 5555, 37500, 37500, 10500}},
    {"外网服", &TNetworkHosts::publicHost, &TNetworkHosts::publicHost, &TNetworkHosts::publicHost,
     {8400, 8700, 19900, 8500, 20000, 37500, 37500, 10500}},
    {"trunk", &TNetworkHosts::trunkHost, &TNetworkHosts::trunkHost, &TNetworkHosts::trunkHost,
     {8400, 8700, 19900, 8500, 20000, 37500, 37500, 10500}},
    {"QA测试服", &TNetworkHosts::qaHost, &TNetworkHosts::qaHost, &TNetworkHosts::qaHost,
     {8400, 8700, 19900, 8500, 20000, 37500, 37500, 10500}},
    {"开发服", &TNetworkHosts::devHost, &TNetworkHosts::devContentHost, &TNetworkHosts::devHost,
     {5400, 5700, 19900, 5500, 20000, 37500, 37500, 10501}},
    {"开发服2", &TNetworkHosts::dev2Host, &TNetworkHosts::dev2Host, &TNetworkHosts::dev2Host,
     {8400, 8700, 19900, 5500, 20000, 37500, 37500, 10500}},
    {"开发服3", &TNetworkHosts::dev3Host, &TNetworkHosts::dev3Host, &TNetworkHosts::dev3MatchHost,
     {5400, 5700, 19900, 5500, 20000, 37500, 37500, 10501}},
}};

// Hosts come from package data; a quote in one must not end its string early.
std::string SingleQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // The backslash is escaped as well, since one at the end of the text would otherwise
        // swallow the closing quote. For example, a'b becomes 'a\'b'.
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

// Takes the forced field as a pointer to member so that all the getters share one rule. It may
// load the setting as a side effect, because it goes through networkSetting.
std::string Forced(const std::string TNetworkSetting::*forced, const std::string& stored) {
    const TNetworkSetting* setting = TNetworkData::networkSetting();
    // Both the switch and a non-empty field are needed, so a setting can force one endpoint and
    // leave the rest on their stored values.
    if (setting && setting->forceUseURL && !(setting->*forced).empty()) return setting->*forced;
    return stored;
}

}  // namespace

std::string TNetworkData::BuiltInServerList(const TNetworkHosts& hosts) {
    std::string text = "[";
    for (std::size_t r = 0; r < kServerList.size(); ++r) {
        const ServerRecord& record = kServerList[r];
        // The comma goes before every record but the first, so the array has no trailing comma.
        text += r ? ",{" : "{";
        text += "'name':" + SingleQuoted(record.name);
        for (std::size_t e = 0; e < kEndpoints.size(); ++e) {
            const Endpoint& endpoint = kEndpoints[e];
            std::string key = endpoint.key;
            // The content and match endpoints may live on other machines than the services. In the
            // record using devHost, cdnURL takes devContentHost while the gateway and match
            // servers stay on devHost.
            const std::string& host = key == "cdnURL"                                        ? hosts.*record.contentHost
                                      : key == "matchServerPVPURL" || key == "matchServerPVEURL" ? hosts.*record.matchHost
                                                                                                 : hosts.*record.host;
            std::string address = (endpoint.scheme ? "http://" : "") + host + ":" + std::to_string(record.ports[e]);
            text += "," + SingleQuoted(key) + ":" + SingleQuoted(address);
        }
        text += "}";
    }
    return text + "]";
}

TNetworkSetting* TNetworkData::networkSetting() {
    if (!_networkSetting) {
        // Having no world yet is not remembered as a failure, so a call made too early returns
        // null and a later one can still load the setting.
        if (settingUnusable || !World::HasCurrent()) return nullptr;
        auto loaded = CurrentResources().Load<TNetworkSetting>(TNetworkSetting::kResourcePath);
        if (!loaded) {
            settingUnusable = true;
            Log::Error(std::string("TNetworkData: the package has no usable ") + TNetworkSetting::kResourcePath);
            return nullptr;
        }
        // Goes through the same function as a setting supplied from outside, so the index and the
        // server list are prepared either way.
        UseNetworkSetting(std::move(loaded));
    }
    return _networkSetting.get();
}

// The setting must not be null, as it is used at once. Since networkSetting tests the stored
// pointer first, this also works after the package's own setting was found unusable.
void TNetworkData::UseNetworkSetting(std::shared_ptr<TNetworkSetting> setting) {
    // The version-server lookup goes through the index built here, so it has to exist before the
    // setting is handed out.
    setting->Init();
    _networkSetting = std::move(setting);
    // A list that is already filled is left alone. Replacing a loaded setting therefore changes
    // the forced endpoints and the default host, but not the hosts in the list.
    if (ipAddressArray.empty()) ipAddressArray = BuiltInServerList(_networkSetting->serverHosts);
}

std::string TNetworkData::gatewayAddress() { return Forced(&TNetworkSetting::forceGatewayAddress, _gatewayAddress); }
void TNetworkData::set_gatewayAddress(const std::string& value) { _gatewayAddress = value; }
std::string TNetworkData::tradeAddress() { return Forced(&TNetworkSetting::forceTradeAddress, _tradeAddress); }
void TNetworkData::set_tradeAddress(const std::string& value) { _tradeAddress = value; }
std::string TNetworkData::loginAddress() { return Forced(&TNetworkSetting::forceLoginAddress, _loginAddress); }
void TNetworkData::set_loginAddress(const std::string& value) { _loginAddress = value; }
std::string TNetworkData::clientLogURL() { return Forced(&TNetworkSetting::forceClientLogURL, _clientLogURL); }
void TNetworkData::set_clientLogURL(const std::string& value) { _clientLogURL = value; }
std::string TNetworkData::apiServerURL() { return Forced(&TNetworkSetting::forceApiServerURL, _apiServerURL); }
void TNetworkData::set_apiServerURL(const std::string& value) { _apiServerURL = value; }
std::string TNetworkData::billingServerURL() { return Forced(&TNetworkSetting::forceBillingServerURL, _billingServerURL); }
void TNetworkData::set_billingServerURL(const std::string& value) { _billingServerURL = value; }
std::string TNetworkData::cdnURL() { return Forced(&TNetworkSetting::forceCDNURL, _cdnURL); }
// One forced match address serves both PVP and PVE, though the stored addresses are separate.
std::string TNetworkData::matchServerPVPURL() { return Forced(&TNetworkSetting::forceMatchServerURL, _matchServerPVPURL); }
std::string TNetworkData::matchServerPVEURL() { return Forced(&TNetworkSetting::forceMatchServerURL, _matchServerPVEURL); }
std::string TNetworkData::pvpInfoURL() { return Forced(&TNetworkSetting::forcePvpInfoURL, _pvpInfoURL); }

void TNetworkData::setServerIpAddress() {
    const TNetworkSetting* setting = networkSetting();
    JsonValue list;
    try {
        list = JsonValue::Parse(ipAddressArray);
    } catch (const JsonError& e) {
        Log::Error(std::string("TNetworkData: the server list is not JSON: ") + e.what());
        return;
    }
    if (!list.IsArray()) {
        Log::Error("TNetworkData: the server list is not a JSON array");
        return;
    }
    std::int32_t index = SaveData_Main::GetServerType() != 0 ? SaveData_Main::GetServerIndex() : 0;
    if (index < 0 || static_cast<std::size_t>(index) >= list.Size()) {
        Log::Error("TNetworkData: the server list has no record " + std::to_string(index));
        return;
    }
    const JsonValue& record = list.At(static_cast<std::size_t>(index));
    std::string publicHost = setting ? setting->serverHosts.publicHost : std::string();
    auto read = [&](const char* key, int port) {
        return TJsonHelper::GetString(record, key, "http://" + publicHost + ":" + std::to_string(port));
    };
    _gatewayAddress = read("gatewayAddress", 8400);
    _tradeAddress = read("tradeAddress", 19900);
    _loginAddress = read("loginAddress", 8700);
    _clientLogURL = read("clientLogURL", 8500);
    _cdnURL = read("cdnURL", 20000);
    // Bundles are fetched from the chosen server's content server (or the forced one) from now on.
    AssetBundleDownload::_downloadURL = cdnURL();
    _matchServerPVPURL = read("matchServerPVPURL", 37500);
    _matchServerPVEURL = read("matchServerPVEURL", 37500);
    _pvpInfoURL = read("pvpInfoURL", 10500);
}

// The API and billing addresses are not part of this answer and keep their values, as they do in
// setServerIpAddress.
void TNetworkData::SetVersionCheckAddresses(const JsonValue& adrsList) {
    const TNetworkSetting* setting = networkSetting();
    std::string http = setting ? setting->http() : "http://";
    // A missing key reads as empty text, so it overwrites the earlier address instead of
    // preserving it; for a service address just the scheme remains.
    auto read = [&](const char* key) { return TJsonHelper::GetString(adrsList, key, ""); };
    _gatewayAddress = http + read("gateway_adrs");
    _tradeAddress = http + read("trade_adrs");
    _loginAddress = http + read("login_adrs");
    _clientLogURL = http + read("clientlog_adrs");
    _matchServerPVPURL = read("match_pvp_adrs");
    _matchServerPVEURL = read("match_pve_adrs");
    _pvpInfoURL = http + read("pvp_info_adrs");
    _cdnURL = "http://" + read("cdn_android") + "/android";
}

}  // namespace prelude
