#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "apps/prelude-devserver/DevServer.h"
#include "engine/core/EventLog.h"
#include "engine/java/android/AndroidHost.h"
#include "engine/net/NetworkThread.h"
#include "engine/net/Reachability.h"
#include "framework/Registration.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/net/TNetworkData.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/ui/DialogRegistration.h"
#include "tests/harness/Harness.h"

namespace prelude::test {

using devserver::Json;

// The demo's boot scene on the fast clock, its network setting pointed at a dev server on a free
// loopback port, which is also the content server (forced) with nothing to download. Frames wait for running transfers, so a loopback answer always arrives in the
// frame after its request, however busy the machine (except with `waitForNetwork` off).
struct VersionServerBoot {
    Harness h;
    devserver::DevServer server;
    bool waitForNetwork = true;

    explicit VersionServerBoot(const Json& config, double step = 1.0 / 60)
        : h(Options(step)), server(ServerOptions(config, ContentTree(h))) {
        RegisterFrameworkComponents();
        RegisterDialogComponents();
        // The device's free space: a patch to a newer version writes the server's snapshot.
        AndroidHost::Install(h.world());
        Reachability::SetMode(Reachability::Mode::Online);
        h.world().application().version = "1.4.2";
        PointAt(server.port(), fmt::format(R"(, "forceUseURL": true, "forceCDNURL": "{}/android")", server.url()));
    }

    // The version server record "alpha" at this loopback port, path "/app/".
    static std::shared_ptr<TNetworkSetting> Setting(int port, const std::string& extra = "") {
        std::string text = R"({"urlList": [{"name": "alpha", "versionServerURL": "127.0.0.1:)" + std::to_string(port) + R"(/app/"}])" +
                           extra + "}";
        return TNetworkSetting::FromJson(text, "test").value();
    }
    void PointAt(int port, const std::string& extra = "") { TNetworkData::UseNetworkSetting(Setting(port, extra)); }

    ScenePreLoading* Start(std::vector<DialogAnswer> answers = {}) {
        DialogAutomation::Install(h.world(), std::move(answers));
        EXPECT_TRUE(h.world().LoadScene("0_preloading"));
        ScenePreLoading::Ins->OnInitSuc();
        return ScenePreLoading::Ins;
    }

    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            if (h.world().application().quitRequested) return condition();
            h.Step();
            if (waitForNetwork) NetworkThread::WaitUntilIdle(10);
        }
        return condition();
    }
    bool HasStage(const std::string& stage) const {
        for (auto& e : h.Events("boot"))
            if (e["stage"] == stage) return true;
        return false;
    }
    std::vector<Json> Dialogs() const { return h.Events("dialog"); }
    // The requests of the version check (the content server's come from the same server).
    std::vector<devserver::RequestRecord> VersionRequests() const {
        auto requests = server.Requests();
        std::erase_if(requests, [](const devserver::RequestRecord& r) { return !r.path.ends_with("/version"); });
        return requests;
    }
    // Runs until the first dialog shows or the road reaches `stage`.
    void RunToDialogOr(const std::string& stage) {
        RunUntil([&] { return !Dialogs().empty() || HasStage(stage); });
    }

private:
    static HarnessOptions Options(double step) {
        HarnessOptions o;
        o.packagePath = SourcePath("content/demo/package");
        o.step = step;
        return o;
    }
    static devserver::Options ServerOptions(const Json& config, const std::filesystem::path& content) {
        devserver::Options o;
        o.config = config;
        o.staticRoot = content;
        return o;
    }
    // An empty snapshot of every resource version the answers name.
    static std::filesystem::path ContentTree(const Harness& h) {
        for (const char* version : {"12", "0"}) h.temp().Write(fmt::format("content/android/{}/bundle_1/assetHashSnapshot", version),
                                                               fmt::format(R"({{"version": {}, "datas": []}})", version));
        return h.temp() / "content";
    }
};

// A version answer that accepts, with every address.
inline Json AcceptedAnswer(const std::string& status = "normal") {
    return {{"error_code", "ok"},
            {"server_status", status},
            {"resources_version", "12"},
            {"notice", nullptr},
            {"public_ip", "203.0.113.7"},
            {"contents_open_version", 5},
            {"adrs_list",
             {{"gateway_adrs", "gw.test:8400"},
              {"trade_adrs", "trade.test:19900"},
              {"login_adrs", "login.test:8700"},
              {"clientlog_adrs", "log.test:8500"},
              {"match_pvp_adrs", "pvp.test:37500"},
              {"match_pve_adrs", "pve.test:37500"},
              {"pvp_info_adrs", "info.test:10500"},
              {"cdn_android", "cdn.test:20000"}}}};
}

}  // namespace prelude::test
