#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "apps/prelude-devserver/DevServer.h"
#include "engine/net/HttpRequest.h"
#include "tests/harness/Harness.h"

namespace prelude::test {

// A fast-clock world and a dev server on a free loopback port.
struct NetFixture {
    Harness h;
    TempDir files;
    devserver::DevServer server;

    explicit NetFixture(const devserver::Json& config = devserver::Json::object()) : server(Options(config, files)) {}

    static devserver::Options Options(const devserver::Json& config, const TempDir& files) {
        devserver::Options options;
        options.config = config;
        options.staticRoot = files.path();
        return options;
    }

    // Steps frames until the request is done; false when it is not within 30 s of wall time
    // (a safety stop, not a measure: frames pause 0.1 ms so that a wait costs no CPU).
    bool Finish(const HttpRequest& request) {
        return RunUntil([&] { return request.isDone(); });
    }
    bool RunUntil(const std::function<bool()>& condition) {
        auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > stop) return false;
            h.Step();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        return true;
    }
    std::string Url(const std::string& path) const { return server.url() + path; }
};

}  // namespace prelude::test
