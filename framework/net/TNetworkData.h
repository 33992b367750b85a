#pragma once
#include <string>

#include "engine/core/StaticState.h"
#include "engine/json/JsonReader.h"
#include "framework/net/TNetworkSetting.h"

namespace prelude {

// The game's server endpoints. The version check fills them from its answer, or
// setServerIpAddress from the built-in server list; every read honours the endpoints that the
// network setting forces.
class TNetworkData {
public:
    // The built-in server list: a JSON array (single-quoted strings) of seven records. It is
    // made from the setting's hosts when the setting is first loaded, unless it was set before.
    static std::string ipAddressArray;

    // Loaded from the package on first use, indexed and kept; none (with an error log) while
    // the package has no usable setting.
    static TNetworkSetting* networkSetting();
    // Uses this setting instead of the package's for the rest of the process (QA pointing the
    // client at another version server); it is indexed here.
    static void UseNetworkSetting(std::shared_ptr<TNetworkSetting> setting);

    static std::string gatewayAddress();
    static void set_gatewayAddress(const std::string& value);
    static std::string tradeAddress();
    static void set_tradeAddress(const std::string& value);
    static std::string loginAddress();
    static void set_loginAddress(const std::string& value);
    static std::string clientLogURL();
    static void set_clientLogURL(const std::string& value);
    static std::string apiServerURL();
    static void set_apiServerURL(const std::string& value);
    static std::string billingServerURL();
    static void set_billingServerURL(const std::string& value);
    static std::string cdnURL();
    static std::string matchServerPVPURL();
    static std::string matchServerPVEURL();
    static std::string pvpInfoURL();

    // Fills the endpoints from the server list record chosen by the stored server type and index,
    // and points the patch downloader at its content server. A list that does not parse, or an
    // index it does not have, is logged and changes nothing.
    static void setServerIpAddress();

    // Stores the version answer's "adrs_list": the setting's scheme before the service
    // addresses, "http://" and "/android" around the content server, match servers unchanged.
    static void SetVersionCheckAddresses(const JsonValue& adrsList);

    // The server list text for these hosts.
    static std::string BuiltInServerList(const TNetworkHosts& hosts);

private:
    static std::string _cdnURL;
    static std::string _pvpInfoURL;
    static std::string _matchServerPVPURL;
    static std::string _matchServerPVEURL;
    static std::shared_ptr<TNetworkSetting> _networkSetting;
    static std::string _tradeAddress;
    static std::string _apiServerURL;
    static std::string _gatewayAddress;
    static std::string _loginAddress;
    static std::string _billingServerURL;
    static std::string _clientLogURL;
    static StaticReset reset_;
};

}  // namespace prelude
