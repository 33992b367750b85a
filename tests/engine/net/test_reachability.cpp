/*
 * Checks how the engine decides whether a network is reachable and which addresses it agrees to
 * open. The route check works on text, a routing table and the name of an interface that is up, so
 * the cases need no real network. The forced modes and OpenUrl are tested under a Harness, whose
 * event log shows what was announced.
 */
#include <gtest/gtest.h>

#include "engine/core/EventLog.h"
#include "engine/json/JsonWriter.h"
#include "engine/net/OpenUrl.h"
#include "engine/net/Reachability.h"
#include "tests/harness/Harness.h"

using namespace prelude;

namespace {
// The heading line of Linux's routing table; the rows below are appended to it, and with no routes
// it stands alone.
constexpr const char* kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
}

TEST(Reachability, ARouteThroughAnInterfaceThatIsUpCounts) {
    struct Row {
        const char* what;
        std::string routes;
        // The interface that is up; empty when none is.
        std::string up;
        bool reachable;
    };
    // A route counts when its lowest Flags bit, "up", is set, its interface is up and it is not
    // loopback. So 0003 and 0001 pass while 0002 fails, and a route without a gateway is enough.
    std::vector<Row> rows = {
        {"default route", "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "eth0", true},
        {"local network only", "wlan0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", "wlan0", true},
        {"interface down", "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
        {"route not up", "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "eth0", false},
        {"loopback only", "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n", "lo", false},
        {"no routes", "", "eth0", false},
    };
    for (auto& row : rows) EXPECT_EQ(Reachability::HasRouteBeyondLoopback(kHeader + row.routes, row.up), row.reachable) << row.what;
}

TEST(Reachability, OfflineAndOnlineModesDecideInsteadOfTheMachine) {
    test::Harness h;
    // Both modes are tried, since the machine's real state could match one answer by chance but
    // not both.
    Reachability::SetMode(Reachability::Mode::Offline);
    EXPECT_EQ(Reachability::internetReachability(), NetworkReachability::NotReachable);
    Reachability::SetMode(Reachability::Mode::Online);
    EXPECT_EQ(Reachability::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
}

TEST(OpenUrl, OnlyWebAndStoreAddressesOpenAndEachIsAnnounced) {
    test::Harness h;
    struct Row {
        std::string url;
        bool opened;
    };
    // Web addresses and market links open. Other schemes, a space inside, a leading option, a
    // scheme with nothing after it and an empty string are refused.
    std::vector<Row> rows = {
        {"https://store.example/app", true}, {"http://127.0.0.1:1/x", true}, {"market://details?id=pkg", true},
        {"file:///etc/passwd", false},        {"javascript:alert(1)", false}, {"https://a b", false},
        {"-x https://x", false},              {"https://", false},            {"", false},
    };
    std::vector<std::string> announced;
    for (auto& row : rows) {
        EXPECT_EQ(OpenUrl::Open(row.url), row.opened) << row.url;
        if (row.opened) announced.push_back(row.url);
    }
    std::vector<std::string> events;
    for (auto& e : h.Events("open_url")) events.push_back(e["url"]);
    // Comparing whole lists also catches an event for a refused address, a doubled one or a wrong
    // order.
    EXPECT_EQ(events, announced);
}
