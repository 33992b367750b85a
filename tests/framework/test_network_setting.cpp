/*
 * Checks how the JSON network setting is parsed and indexed, and which address TNetworkData then
 * answers: a forced endpoint, one from the version-check answer or one from a server-list record.
 * FromJson() and FromFile() give a setting whose URLs are read after Init(), while
 * TNetworkData::networkSetting() loads the package's file on first use and keeps the outcome, good
 * or bad. Since that state is reached through static members, the order is a new Fixture, then
 * WriteSetting(), then the first read. The saved server type and index must likewise be in place
 * before setServerIpAddress().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "framework/assets/AssetBundleDownload.h"
#include "framework/net/SaveData_Main.h"
#include "framework/net/TNetworkData.h"
#include "framework/net/TNetworkSetting.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// Every host distinct, so that a test can tell which one an address came from.
const char* kHosts = R"("serverHosts": {"public": "pub.example", "review": "review.example", "trunk": "trunk.example",
    "qa": "qa.example", "dev": "dev.example", "devContent": "devcdn.example", "dev2": "dev2.example",
    "dev3": "dev3.example", "dev3Match": "dev3match.example"})";

// Wraps members into one JSON object that begins with the hosts, so members come without a leading
// comma: "\"useSSL\": true" gives {"serverHosts": {...}, "useSSL": true}. Empty members add no
// comma, since a trailing one would not be valid JSON.
std::string Setting(const std::string& members) {
    return std::string("{") + kHosts + (members.empty() ? "" : ", " + members) + "}";
}

// Holds the Harness whose package receives the setting. The text is written as given, so a test
// can store broken JSON as well.
struct Fixture {
    Harness h;
    void WriteSetting(const std::string& text) { h.WritePackageFile("resources/Table/NetworkSetting.json", text); }
};

}  // namespace

TEST(TNetworkSetting, VersionUrlsJoinSchemeRecordAndPathAsTheyAre) {
    struct Row {
        bool useSSL;
        std::string record, versionServerURL, versionCheckURL, ws;
    };
    // The first record ends in a slash and "/version" is still appended whole, which is why
    // app//version is the expected result. The second record has no slash and gets exactly one.
    std::vector<Row> rows = {
        {false, "h.example:8800/app/", "http://h.example:8800/app/", "http://h.example:8800/app//version", "ws://"},
        {true, "h.example:1", "https://h.example:1", "https://h.example:1/version", "wss://"},
    };
    for (const auto& row : rows) {
        // The record has to be named alpha, the name under which the version server is looked up.
        auto setting = TNetworkSetting::FromJson(
            Setting(std::string("\"useSSL\": ") + (row.useSSL ? "true" : "false") + ", \"urlList\": [{\"name\": \"alpha\", " +
                    "\"versionServerURL\": \"" + row.record + "\"}]"),
            "test").value();
        ASSERT_TRUE(setting);
        // The URLs come from the index that Init() builds out of urlList, so it runs before they
        // are read.
        setting->Init();
        EXPECT_EQ(setting->versionServerURL(), row.versionServerURL);
        EXPECT_EQ(setting->versionCheckURL(), row.versionCheckURL);
        EXPECT_EQ(setting->ws(), row.ws);
    }
}

TEST(TNetworkSetting, RecordsIndexByNameAndTheFirstDuplicateWins) {
    Fixture f;
    auto setting = TNetworkSetting::FromJson(Setting(R"("urlList": [{"name": "alpha", "versionServerURL": "first:1"},
        {"name": "alpha", "versionServerURL": "second:2"}, {"versionServerURL": "nameless:3"}, {"name": "beta"}])"),
                                             "test").value();
    ASSERT_TRUE(setting);
    setting->Init();
    EXPECT_EQ(setting->versionServerURL(), "http://first:1");
    // Four records give three entries: the second alpha is dropped, the nameless record goes in as
    // dev, and beta goes in without an address of its own.
    ASSERT_EQ(setting->urlDict.size(), 3u);
    EXPECT_EQ(setting->urlDict.at("dev").versionServerURL, "nameless:3") << "a new record is named dev";
    EXPECT_EQ(setting->urlDict.at("beta").versionServerURL, "pub.example:8800/app/") << "and points at the default host";

    setting->urlList.clear();
    setting->Init();
    EXPECT_TRUE(setting->urlDict.empty()) << "Init starts from an empty index";
    // With no alpha record the address part is empty, so only the scheme is left, and the miss is
    // logged as an error.
    EXPECT_EQ(setting->versionServerURL(), "http://");
    EXPECT_TRUE(Log::Contains("NetworkSetting: no version-server record named \"alpha\"", LogLevel::Error));
}

TEST(TNetworkSetting, UnusableAssetsAreLoggedAndAnswerNone) {
    // Each text fails in its own way: cut-off JSON, an array instead of an object, a string where
    // useSSL wants a boolean and a number where forceUseURL wants one.
    for (const char* text : {"{\"useSSL\": ", "[1, 2]", "{\"useSSL\": \"maybe\"}", "{\"forceUseURL\": 1}"}) {
        SCOPED_TRACE(text);
        // Each text needs a new Fixture, because a setting that failed to load is not looked for
        // again in the same run.
        Fixture f;
        f.WriteSetting(text);
        EXPECT_EQ(TNetworkData::networkSetting(), nullptr);
        EXPECT_EQ(TNetworkData::gatewayAddress(), "") << "reads still work without a setting";
        TNetworkData::set_loginAddress("http://login");
        EXPECT_EQ(TNetworkData::loginAddress(), "http://login");
        // The line is matched by its beginning, the file's name and its level, since the reason in
        // it differs from text to text.
        bool logged = false;
        for (const auto& line : Log::Captured())
            logged |= line.text.starts_with("Resource 'Table/NetworkSetting' cannot be used: ") && line.text.find("NetworkSetting.json") != std::string::npos &&
                      line.level == LogLevel::Error;
        EXPECT_TRUE(logged);
    }
    // No file is written this time. The answer is again nullptr, and TNetworkData reports it with
    // a line of its own.
    Fixture none;
    EXPECT_EQ(TNetworkData::networkSetting(), nullptr);
    EXPECT_TRUE(Log::Contains("TNetworkData: the package has no usable Table/NetworkSetting", LogLevel::Error));
}

// The file given on the command line: why it cannot be used comes back naming it.
TEST(TNetworkSetting, ASettingFileThatCannotBeUsedIsNamedWithTheReason) {
    Fixture f;
    // A null text stands for no file at all, which must bring back the system's reason. The last
    // row is valid JSON with a wrong type, and there the reason has to name the field.
    const std::pair<const char*, const char*> rows[] = {
        {nullptr, "No such file or directory"},
        {"{\"useSSL\": ", "JSON parse error"},
        {"{\"useSSL\": \"maybe\"}", "useSSL"},
    };
    for (const auto& [text, reason] : rows) {
        SCOPED_TRACE(reason);
        const auto file = f.h.temp() / "network.json";
        // The rows share one file name and the null row needs it absent. Removing a file that does
        // not exist is not an error.
        std::filesystem::remove(file);
        if (text) f.h.temp().Write("network.json", text);
        auto setting = TNetworkSetting::FromFile(file);
        ASSERT_FALSE(setting);
        EXPECT_EQ(setting.error().file, file.string());
        EXPECT_NE(setting.error().Text().find(reason), std::string::npos) << setting.error().Text();
    }
}

TEST(TNetworkSetting, TheDemoPackageAsksTheLocalVersionServer) {
    // Reads the demo's real file from the source tree, so changing its address means changing the
    // expectation here too.
    auto setting = TNetworkSetting::FromFile(prelude::test::SourcePath("content/demo/package/resources/Table/NetworkSetting.json")).value();
    setting->Init();
    EXPECT_EQ(setting->versionCheckURL(), "http://127.0.0.1:8470/version");
    // With forcing on, endpoints set in the file would win over the addresses that the version
    // server answers.
    EXPECT_FALSE(setting->forceUseURL);
    EXPECT_FALSE(setting->serverHosts.publicHost.empty());
}

TEST(TNetworkData, TheSettingIsLoadedOnceAndKept) {
    Fixture f;
    f.WriteSetting(Setting(R"("urlList": [{"name": "alpha", "versionServerURL": "v:1"}])"));
    TNetworkSetting* first = TNetworkData::networkSetting();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->versionCheckURL(), "http://v:1/version") << "indexed on load";
    f.WriteSetting(Setting(R"("urlList": [{"name": "alpha", "versionServerURL": "changed:2"}])"));
    // The file is changed and the loaded resources are released, so an unchanged answer can only
    // come from the setting that TNetworkData keeps. Comparing the pointers shows that no second
    // object took its place.
    f.h.world().resources().ReleaseAll();
    EXPECT_EQ(TNetworkData::networkSetting(), first);
    EXPECT_EQ(TNetworkData::networkSetting()->versionCheckURL(), "http://v:1/version");
}

TEST(TNetworkData, AnUnusableSettingIsLoadedOnceAndReportedOnce) {
    for (const char* text : {"", "{\"useSSL\": "}) {
        SCOPED_TRACE(text);
        Fixture f;
        // The empty text stands for a package without the file.
        if (*text) f.WriteSetting(text);
        // Three rounds of three reads: the failed load has to be remembered, or the number of
        // errors counted below would grow with the reads.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(TNetworkData::networkSetting(), nullptr);
            TNetworkData::gatewayAddress();
            TNetworkData::cdnURL();
        }
        auto lines = Log::Captured();
        auto errors = std::count_if(lines.begin(), lines.end(), [](const auto& line) { return line.level == LogLevel::Error; });
        EXPECT_EQ(errors, *text ? 2 : 1) << "the loader's line (when there is a file) and ours, once each";
        f.WriteSetting(Setting(R"("urlList": [{"name": "alpha", "versionServerURL": "v:1"}])"));
        EXPECT_EQ(TNetworkData::networkSetting(), nullptr) << "not looked for again in the same run";
    }
}

TEST(TNetworkData, ForcedEndpointsWinOnlyWhenForcingIsOnAndTheyAreSet) {
    // One getter, the setting's field that can override it, and what the getter answers when
    // nothing is forced. That last value is the one from store() with its scheme added and, for
    // the content server, also "/android".
    struct Row {
        const char* forcedField;
        std::function<std::string()> read;
        std::string stored;
    };
    // forceMatchServerURL stands in two rows because the one field overrides both match addresses.
    // Those two are stored without a scheme, as "pvp:1" and "pve:2".
    std::vector<Row> rows = {
        {"forceGatewayAddress", TNetworkData::gatewayAddress, "http://gw"},
        {"forceTradeAddress", TNetworkData::tradeAddress, "http://trade"},
        {"forceLoginAddress", TNetworkData::loginAddress, "http://login"},
        {"forceClientLogURL", TNetworkData::clientLogURL, "http://log"},
        {"forceCDNURL", TNetworkData::cdnURL, "http://cdn/android"},
        {"forceMatchServerURL", TNetworkData::matchServerPVPURL, "pvp:1"},
        {"forceMatchServerURL", TNetworkData::matchServerPVEURL, "pve:2"},
        {"forcePvpInfoURL", TNetworkData::pvpInfoURL, "http://info"},
        {"forceApiServerURL", TNetworkData::apiServerURL, "http://api"},
        {"forceBillingServerURL", TNetworkData::billingServerURL, "http://bill"},
    };
    // Gives every address a known value: eight through the version-check answer, and the API and
    // billing servers through their setters.
    auto store = [] {
        TNetworkData::SetVersionCheckAddresses(JsonValue::Parse(R"({"gateway_adrs": "gw", "trade_adrs": "trade",
            "login_adrs": "login", "clientlog_adrs": "log", "cdn_android": "cdn", "match_pvp_adrs": "pvp:1",
            "match_pve_adrs": "pve:2", "pvp_info_adrs": "info"})"));
        TNetworkData::set_apiServerURL("http://api");
        TNetworkData::set_billingServerURL("http://bill");
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.forcedField);
        struct Case {
            bool forceUseURL;
            std::string forced, expected;
        };
        // Forcing with a value answers "forced:9" as it is, with no scheme added. Forcing with an
        // empty value falls back to the stored address, and a value without forcing is ignored.
        for (const Case& c : std::vector<Case>{{true, "forced:9", "forced:9"}, {true, "", row.stored}, {false, "forced:9", row.stored}}) {
            Fixture f;
            f.WriteSetting(Setting(std::string("\"forceUseURL\": ") + (c.forceUseURL ? "true" : "false") + ", \"" + row.forcedField +
                                   "\": \"" + c.forced + "\""));
            // Runs after the setting is written, because the stored addresses take their scheme
            // from it.
            store();
            EXPECT_EQ(row.read(), c.expected) << "forceUseURL " << c.forceUseURL << ", forced '" << c.forced << "'";
        }
    }
}

TEST(TNetworkData, VersionCheckAddressesTakeTheSettingsScheme) {
    for (bool ssl : {false, true}) {
        SCOPED_TRACE(ssl);
        Fixture f;
        f.WriteSetting(Setting(std::string("\"useSSL\": ") + (ssl ? "true" : "false")));
        std::string http = ssl ? "https://" : "http://";
        // login_adrs is null, while the gateway, content and match PvE keys are missing. Both
        // cases count as an empty string, to which a scheme is still added where the address has
        // one.
        TNetworkData::SetVersionCheckAddresses(JsonValue::Parse(R"({"trade_adrs": "t:1", "login_adrs": null,
            "clientlog_adrs": "c:2", "match_pvp_adrs": "m:3", "pvp_info_adrs": "p:4"})"));
        EXPECT_EQ(TNetworkData::gatewayAddress(), http) << "a missing key leaves the bare scheme";
        EXPECT_EQ(TNetworkData::tradeAddress(), http + "t:1");
        EXPECT_EQ(TNetworkData::loginAddress(), http);
        EXPECT_EQ(TNetworkData::clientLogURL(), http + "c:2");
        EXPECT_EQ(TNetworkData::matchServerPVPURL(), "m:3");
        EXPECT_EQ(TNetworkData::matchServerPVEURL(), "");
        EXPECT_EQ(TNetworkData::pvpInfoURL(), http + "p:4");
        EXPECT_EQ(TNetworkData::cdnURL(), "http:///android") << "the content server is always plain http";
    }
}

TEST(TNetworkData, TheBuiltInServerListCarriesEveryRecord) {
    struct Row {
        const char* name;
        std::string host, contentHost, matchHost;
        std::array<int, 8> ports;  // gateway, login, trade, client log, content, match PvP, match PvE, PvP info
    };
    // A row's position is the server index that selects it, so the order matters. Three rows use a
    // second host: index 0 takes its content from pub.example, index 4 takes it from
    // devcdn.example, and index 6 sends matches to dev3match.example.
    std::vector<Row> rows = {
        {"审核服", "review.example", "pub.example", "review.example", {8400, 8700, 19900, 8500, 5555, 37500, 37500, 10500}},
        {"外网服", "pub.example", "pub.example", "pub.example", {8400, 8700, 19900, 8500, 20000, 37500, 37500, 10500}},
        {"trunk", "trunk.example", "trunk.example", "trunk.example", {8400, 8700, 19900, 8500, 20000, 37500, 37500, 10500}},
        {"QA测试服", "qa.example", "qa.example", "qa.example", {8400, 8700, 19900, 8500, 20000, 37500, 37500, 10500}},
        {"开发服", "dev.example", "devcdn.example", "dev.example", {5400, 5700, 19900, 5500, 20000, 37500, 37500, 10501}},
        {"开发服2", "dev2.example", "dev2.example", "dev2.example", {8400, 8700, 19900, 5500, 20000, 37500, 37500, 10500}},
        {"开发服3", "dev3.example", "dev3.example", "dev3match.example", {5400, 5700, 19900, 5500, 20000, 37500, 37500, 10501}},
    };
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.name);
        Fixture f;
        f.WriteSetting(Setting(""));
        // Type 1 makes the saved index count; with type zero the first record is taken whatever
        // the index is. Both are saved before setServerIpAddress() uses them.
        SaveData_Main::SetServerType(1);
        SaveData_Main::SaveServerIndex(static_cast<std::int32_t>(index));
        TNetworkData::setServerIpAddress();

        // The test does not fill ipAddressArray itself, so what is parsed here is the built-in
        // list with the setting's hosts in it.
        auto list = JsonValue::Parse(TNetworkData::ipAddressArray);
        ASSERT_EQ(list.Size(), 7u);
        EXPECT_EQ(list.At(index).At("name").AsString(), row.name);
        auto at = [](const std::string& host, int port) { return host + ":" + std::to_string(port); };
        EXPECT_EQ(TNetworkData::gatewayAddress(), "http://" + at(row.host, row.ports[0]));
        EXPECT_EQ(TNetworkData::loginAddress(), "http://" + at(row.host, row.ports[1]));
        EXPECT_EQ(TNetworkData::tradeAddress(), "http://" + at(row.host, row.ports[2]));
        EXPECT_EQ(TNetworkData::clientLogURL(), "http://" + at(row.host, row.ports[3]));
        EXPECT_EQ(TNetworkData::cdnURL(), "http://" + at(row.contentHost, row.ports[4]));
        EXPECT_EQ(TNetworkData::matchServerPVPURL(), at(row.matchHost, row.ports[5]));
        EXPECT_EQ(TNetworkData::matchServerPVEURL(), at(row.matchHost, row.ports[6]));
        EXPECT_EQ(TNetworkData::pvpInfoURL(), "http://" + at(row.host, row.ports[7]));
    }
    EXPECT_NE(TNetworkData::BuiltInServerList({}).find("'name':'审核服'"), std::string::npos) << "written with single quotes";
}

TEST(TNetworkData, ServerTypeZeroAlwaysTakesTheFirstRecord) {
    Fixture f;
    f.WriteSetting(Setting(""));
    // The server type is left at zero, so index 5, which would select dev2.example, has no effect.
    SaveData_Main::SaveServerIndex(5);
    TNetworkData::setServerIpAddress();
    EXPECT_EQ(TNetworkData::gatewayAddress(), "http://review.example:8400");
}

// Game code that switches servers downloads from the new content server, or the forced one.
TEST(TNetworkData, SwitchingServersPointsThePatchDownloaderAtTheirContentServer) {
    for (const std::string forced : {"", "http://forced.example/android"}) {
        SCOPED_TRACE(forced);
        Fixture f;
        f.WriteSetting(Setting(forced.empty() ? "" : R"("forceUseURL": true, "forceCDNURL": ")" + forced + "\""));
        // An address that no record contains, so the test can tell whether setServerIpAddress()
        // replaced it.
        AssetBundleDownload::_downloadURL = "http://stale.example/android";
        SaveData_Main::SetServerType(1);
        // Index 4 has a content host different from its game host, so the gateway's host cannot
        // pass for the right answer.
        SaveData_Main::SaveServerIndex(4);
        TNetworkData::setServerIpAddress();
        EXPECT_EQ(AssetBundleDownload::_downloadURL, forced.empty() ? "http://devcdn.example:20000" : forced);
        // Comparing with cdnURL() makes the downloader follow the forced address too, not only the
        // one in the record.
        EXPECT_EQ(AssetBundleDownload::_downloadURL, TNetworkData::cdnURL());
    }
}

TEST(TNetworkData, ServerListRecordsFallBackToTheDefaultsOfThePublicHost) {
    Fixture f;
    f.WriteSetting(Setting(""));
    TNetworkData::ipAddressArray = "[{'name': 'x', 'gatewayAddress': '', 'tradeAddress': 'http://t:1'}]";
    TNetworkData::setServerIpAddress();
    EXPECT_EQ(TNetworkData::gatewayAddress(), "") << "an empty value is stored as it is";
    EXPECT_EQ(TNetworkData::tradeAddress(), "http://t:1");
    EXPECT_EQ(TNetworkData::loginAddress(), "http://pub.example:8700");
    EXPECT_EQ(TNetworkData::clientLogURL(), "http://pub.example:8500");
    EXPECT_EQ(TNetworkData::cdnURL(), "http://pub.example:20000");
    EXPECT_EQ(TNetworkData::matchServerPVPURL(), "http://pub.example:37500");
    EXPECT_EQ(TNetworkData::matchServerPVEURL(), "http://pub.example:37500");
    EXPECT_EQ(TNetworkData::pvpInfoURL(), "http://pub.example:10500");
}

TEST(TNetworkData, BadServerListsAndIndexesChangeNothing) {
    struct Row {
        std::string list;
        std::int32_t index;
        std::string log;
    };
    // With a single record, index 1 is just past the end and index -1 lies before the start. The
    // last row is an object where an array is needed.
    std::vector<Row> rows = {
        {"[{'gatewayAddress': 'http://ok'}]", 1, "TNetworkData: the server list has no record 1"},
        {"[{'gatewayAddress': 'http://ok'}]", -1, "TNetworkData: the server list has no record -1"},
        {"{'gatewayAddress': 'http://ok'}", 0, "TNetworkData: the server list is not a JSON array"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.list);
        Fixture f;
        f.WriteSetting(Setting(""));
        // A known address set beforehand shows that a rejected list or index leaves the stored
        // addresses alone.
        TNetworkData::set_gatewayAddress("http://before");
        TNetworkData::ipAddressArray = row.list;
        SaveData_Main::SetServerType(1);
        SaveData_Main::SaveServerIndex(row.index);
        TNetworkData::setServerIpAddress();
        EXPECT_EQ(TNetworkData::gatewayAddress(), "http://before");
        EXPECT_TRUE(Log::Contains(row.log, LogLevel::Error));
    }
    Fixture f;
    f.WriteSetting(Setting(""));
    // The list is cut off and does not parse. No address was set in this Fixture, so the empty
    // answer means that nothing was taken from the text.
    TNetworkData::ipAddressArray = "[{'gatewayAddress': ";
    TNetworkData::setServerIpAddress();
    EXPECT_EQ(TNetworkData::gatewayAddress(), "");
}

TEST(TNetworkData, HostsWithQuotesStayInsideTheirStrings) {
    TNetworkHosts hosts;
    // The list is written with single quotes, so the quote in this host would end its string early
    // and the backslash would begin an escape. Both must be escaped for the host to come back
    // unchanged.
    hosts.reviewHost = "it's\\odd";
    auto list = JsonValue::Parse(TNetworkData::BuiltInServerList(hosts));
    EXPECT_EQ(list.At(0).At("gatewayAddress").AsString(), "http://it's\\odd:8400");
    // A host that broke out of its string could add or lose members, so their number is checked
    // too.
    EXPECT_EQ(list.At(0).Size(), 9u);
}
