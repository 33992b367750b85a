#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.h"
#include "engine/core/Resources.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {

// One version-server record of the network setting: the server type it serves and the version
// server's host, port and path, without a scheme.
struct TNetworkURL : IJsonSerialized {
    static constexpr std::string_view kDefaultVersionServerPath = ":8800/app/";

    std::string name = "dev";
    std::string versionServerURL = std::string(kDefaultVersionServerPath);

    TNetworkURL() = default;
    // A new record points at the default server host.
    explicit TNetworkURL(std::string_view defaultHost) : versionServerURL(std::string(defaultHost) + std::string(kDefaultVersionServerPath)) {}

    // Members that are missing keep the record's current values.
    void Load(const JsonValue& json) override;
    JsonNamedObject Save(const std::string& name) const override;
};

// The hosts of the built-in server list. They differ per deployment, so they come with the
// setting asset rather than with the code.
struct TNetworkHosts {
    std::string publicHost;      // the public servers; also the default host of every endpoint
    std::string reviewHost;      // the store-review servers
    std::string trunkHost;
    std::string qaHost;
    std::string devHost;
    std::string devContentHost;  // content server of the development servers
    std::string dev2Host;
    std::string dev3Host;
    std::string dev3MatchHost;   // match servers of the third development servers
};

// The network setting asset ("Table/NetworkSetting" in the package's resources, a JSON object
// with the fields below and "serverHosts"): where the version server is, which schemes to use,
// and endpoints forced for testing.
class TNetworkSetting : public Resource {
public:
    static constexpr const char* kResourcePath = "Table/NetworkSetting";
    static std::vector<std::string> Extensions() { return {".json"}; }
    // The setting a file holds; fails, naming the file, when it is unreadable, is not JSON or has
    // members of the wrong form.
    static Result<std::shared_ptr<TNetworkSetting>> FromFile(const std::filesystem::path& file);
    static Result<std::shared_ptr<TNetworkSetting>> FromJson(std::string_view text, const std::string& origin);

    std::vector<TNetworkURL> urlList;
    std::map<std::string, TNetworkURL> urlDict;
    bool useSSL = false;
    bool forceUseURL = false;
    std::string forceApiServerURL;
    std::string forceTradeAddress;
    std::string forceGatewayAddress;
    std::string forceLoginAddress;
    std::string forceBillingServerURL;
    std::string forceClientLogURL;
    std::string forceMatchServerURL;
    std::string forceCDNURL;
    std::string forcePvpInfoURL;
    TNetworkHosts serverHosts;

    // Indexes urlList by name; of two records with one name the first is kept.
    void Init();

    std::string http() const { return useSSL ? "https://" : "http://"; }
    std::string ws() const { return useSSL ? "wss://" : "ws://"; }
    std::string versionServerURL() const;
    std::string versionCheckURL() const { return versionServerURL() + "/version"; }

private:
    static std::string serverType() { return "alpha"; }
};

}  // namespace prelude
