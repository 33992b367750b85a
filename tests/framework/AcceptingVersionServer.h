#pragma once
#include "apps/prelude-devserver/DevServer.h"
#include "engine/net/Reachability.h"
#include "framework/net/TNetworkData.h"
#include "tests/support/TempDir.h"

namespace prelude::test {

// A loopback version server that accepts every client and is its content server too, with
// nothing to download, and the network setting pointed at it, for tests of the boot road's other
// stages: the version check and the patch then pass without a dialog. Construct it after the
// harness, which resets the network setting.
struct AcceptingVersionServer {
    TempDir content;
    devserver::DevServer server{Options(content)};

    AcceptingVersionServer() {
        Reachability::SetMode(Reachability::Mode::Online);
        TNetworkData::UseNetworkSetting(TNetworkSetting::FromJson(
            R"({"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:)" + std::to_string(server.port()) + R"(/app/"}]})", "test").value());
    }

private:
    static devserver::Options Options(const TempDir& content) {
        content.Write("android/0/bundle_1/assetHashSnapshot", R"({"version": 0, "datas": []})");
        devserver::Options options;
        options.config = {{"version",
                           {{"error_code", "ok"},
                            {"server_status", "normal"},
                            {"resources_version", "0"},
                            {"adrs_list", {{"cdn_android", "127.0.0.1:${port}"}}}}}};
        options.staticRoot = content.path();
        return options;
    }
};

}  // namespace prelude::test
