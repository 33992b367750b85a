#pragma once
#include "apps/prelude-devserver/DevServer.h"
#include "engine/net/Reachability.h"
#include "framework/net/TNetworkData.h"

namespace prelude::test {

// A loopback version server that accepts every client, and the network setting pointed at it,
// for tests of the boot road's other stages: the version check then passes without a dialog.
// Construct it after the harness, which resets the network setting.
struct AcceptingVersionServer {
    devserver::DevServer server{Options()};

    AcceptingVersionServer() {
        Reachability::SetMode(Reachability::Mode::Online);
        TNetworkData::UseNetworkSetting(TNetworkSetting::FromJson(
            R"({"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:)" + std::to_string(server.port()) + R"(/app/"}]})", "test"));
    }

private:
    static devserver::Options Options() {
        devserver::Options options;
        options.config = {{"version", {{"error_code", "ok"}, {"server_status", "normal"}, {"adrs_list", devserver::Json::object()}}}};
        return options;
    }
};

}  // namespace prelude::test
