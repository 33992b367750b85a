#include "framework/net/TNetworkSetting.h"

#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/json/JsonWriter.h"
#include "framework/data/JsonNamedObject.h"

namespace prelude {

void TNetworkURL::Load(const JsonValue& json) {
    // Passing the current value as the default is what lets a partial record keep its other
    // member.
    name = TJsonHelper::GetString(json, "name", name);
    versionServerURL = TJsonHelper::GetString(json, "versionServerURL", versionServerURL);
}

JsonNamedObject TNetworkURL::Save(const std::string& memberName) const {
    JsonNamedObject saved{memberName};
    TJsonHelper::Set(saved.value, "name", name);
    TJsonHelper::Set(saved.value, "versionServerURL", versionServerURL);
    return saved;
}

Result<std::shared_ptr<TNetworkSetting>> TNetworkSetting::FromFile(const std::filesystem::path& file) {
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (!text) return text.error();
    return FromJson(*text, file.string());
}

Result<std::shared_ptr<TNetworkSetting>> TNetworkSetting::FromJson(std::string_view text, const std::string& origin) {
    try {
        JsonValue json = JsonValue::Parse(text);
        if (!json.IsObject()) throw JsonTypeError("the setting is not a JSON object");
        auto setting = std::make_shared<TNetworkSetting>();

        static const JsonValue none;
        const JsonValue* hosts = json.Find("serverHosts");
        const JsonValue& h = hosts ? *hosts : none;
        TNetworkHosts& sh = setting->serverHosts;
        sh.publicHost = TJsonHelper::GetString(h, "public", "");
        sh.reviewHost = TJsonHelper::GetString(h, "review", "");
        sh.trunkHost = TJsonHelper::GetString(h, "trunk", "");
        sh.qaHost = TJsonHelper::GetString(h, "qa", "");
        sh.devHost = TJsonHelper::GetString(h, "dev", "");
        sh.devContentHost = TJsonHelper::GetString(h, "devContent", "");
        sh.dev2Host = TJsonHelper::GetString(h, "dev2", "");
        sh.dev3Host = TJsonHelper::GetString(h, "dev3", "");
        sh.dev3MatchHost = TJsonHelper::GetString(h, "dev3Match", "");

        if (const JsonValue* list = json.Find("urlList"); list && list->IsArray()) {
            for (const JsonValue& element : list->Elements()) {
                TNetworkURL record(sh.publicHost);
                record.Load(element);
                setting->urlList.push_back(std::move(record));
            }
        }
        setting->useSSL = TJsonHelper::GetBool(json, "useSSL", false);
        setting->forceUseURL = TJsonHelper::GetBool(json, "forceUseURL", false);
        setting->forceApiServerURL = TJsonHelper::GetString(json, "forceApiServerURL", "");
        setting->forceTradeAddress = TJsonHelper::GetString(json, "forceTradeAddress", "");
        setting->forceGatewayAddress = TJsonHelper::GetString(json, "forceGatewayAddress", "");
        setting->forceLoginAddress = TJsonHelper::GetString(json, "forceLoginAddress", "");
        setting->forceBillingServerURL = TJsonHelper::GetString(json, "forceBillingServerURL", "");
        setting->forceClientLogURL = TJsonHelper::GetString(json, "forceClientLogURL", "");
        setting->forceMatchServerURL = TJsonHelper::GetString(json, "forceMatchServerURL", "");
        setting->forceCDNURL = TJsonHelper::GetString(json, "forceCDNURL", "");
        setting->forcePvpInfoURL = TJsonHelper::GetString(json, "forcePvpInfoURL", "");
        return setting;
    } catch (const JsonError& e) {
        return Error{origin, "", e.what()};
    }
}

void TNetworkSetting::Init() {
    // Clearing first lets Init run again after urlList has changed, without keeping names that are
    // gone.
    urlDict.clear();
    // emplace does not replace an existing key, which is why the first of two equal names wins.
    // The index holds copies, so later edits to urlList stay unseen until the next Init.
    for (const auto& record : urlList) urlDict.emplace(record.name, record);
}

std::string TNetworkSetting::versionServerURL() const {
    // The server type is fixed to "alpha", so the list needs a record with exactly that name; a
    // record without a name is called "dev" and does not match.
    auto it = urlDict.find(serverType());
    if (it == urlDict.end()) {
        // Package data without the record: the request then fails like an unreachable server,
        // which the boot road already offers to retry.
        Log::Error("NetworkSetting: no version-server record named \"" + serverType() + "\"");
        // The result is a scheme with no host, not an empty string, so callers cannot detect this
        // case by testing for empty.
        return http();
    }
    return http() + it->second.versionServerURL;
}

}  // namespace prelude
