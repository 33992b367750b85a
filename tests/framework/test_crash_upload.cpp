/*
 * Runs CrashReportUpload against a local dev server and checks which stored reports remain on disk
 * afterwards. The fixture stores two reports and points the build settings at the server, and Run
 * plays one game start by alternating network waits with frames. A report is deleted only once the
 * server has accepted it, so the folder's contents show the outcome of each upload.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "apps/prelude-devserver/DevServer.h"
#include "engine/core/Resources.h"
#include "engine/net/NetworkThread.h"
#include "framework/services/CrashReportUpload.h"
#include "framework/services/ServicesRegistration.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::devserver::Json;
using prelude::test::Harness;

namespace {

// Two reports stored by earlier runs, and a dev server that keeps what it is sent.
struct Uploads {
    // Order matters: the server's options use the received folder's path, so that folder is
    // constructed before the server and removed after it.
    Harness h;
    prelude::test::TempDir received;
    devserver::DevServer server;

    explicit Uploads(Json faults = Json::array(), std::string host = "") : server(Options(received, faults)) {
        RegisterServicesComponents();
        Json settings = {{"crashAppId", "0a1b2c3d4e"}};
        // An empty host selects the dev server, whose URL is available here because the member is
        // already constructed.
        settings["crashReportHost"] = host.empty() ? server.url() : host;
        h.WritePackageFile("resources/Settings/BuildSettings.json", settings.dump());
        Write("crash-1767225600001-41.report", "prelude-crash-report 1\napp_id: 0a1b2c3d4e\nkind: signal\nend\n");
        // The text holds a literal backslash sequence and a multi-byte UTF-8 character, so any
        // re-encoding on the way would show in the byte comparison.
        Write("crash-1767225600002-42.report", std::string("prelude-crash-report 1\nlog: 1\nerror: \\x01 \xe4\xb8\xad\nend\n"));
    }
    static devserver::Options Options(const prelude::test::TempDir& folder, Json faults) {
        devserver::Options o;
        o.crashFolder = folder.path();
        o.config = {{"faults", faults}};
        return o;
    }
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(h.dataPath() / "CrashReports");
        std::ofstream(h.dataPath() / "CrashReports" / name, std::ios::binary) << text;
    }
    // Sorted because directory iteration has no guaranteed order.
    std::vector<std::string> Stored() const {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(h.dataPath() / "CrashReports")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Each round lets the network thread go idle and then steps the game, so work started during a
    // step gets its own wait in the next round.
    void Run() {
        CrashReportUpload::Start();
        for (int i = 0; i < 6; ++i) {
            NetworkThread::WaitUntilIdle(10);
            h.Step();
        }
    }
};

}  // namespace

TEST(CrashReportUpload, AnAcceptedReportIsGoneAndARefusedOneWaitsForTheNextStart) {
    // The fault applies to the first request only. Report 41 gets the 500 and stays, report 42 is
    // accepted and saved as upload-1. The next run sends 41 as the third request, and a last run
    // with an empty folder adds none.
    Uploads u(Json::array({{{"route", "*"}, {"kind", "status"}, {"status", 500}, {"first", 1}}}));
    u.Run();
    EXPECT_EQ(u.Stored(), std::vector<std::string>{"crash-1767225600001-41.report"}) << "the first upload met a 500";
    auto second = ReadTextFile(u.received / "upload-1.report");
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, "prelude-crash-report 1\nlog: 1\nerror: \\x01 \xe4\xb8\xad\nend\n") << "sent byte for byte";
    auto requests = u.server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/crash/0a1b2c3d4e");

    u.Run();  // the next start
    EXPECT_TRUE(u.Stored().empty());
    EXPECT_TRUE(std::filesystem::exists(u.received / "upload-2.report"));
    u.Run();
    EXPECT_EQ(u.server.Requests().size(), 3u) << "nothing is sent twice";
}

TEST(CrashReportUpload, WithoutAServiceEveryReportStays) {
    struct Row {
        const char* what;
        Json faults;
        std::string host;  // "": the dev server
    };
    // The faults here have no request limit, so both uploads fail in each row. The first row uses
    // a port nobody listens on instead of a server fault.
    std::vector<Row> rows = {
        {"refused", Json::array(), "http://127.0.0.1:" + std::to_string(devserver::DevServer::UnusedPort())},
        {"reset", Json::array({{{"kind", "reset"}}}), ""},
        {"unavailable", Json::array({{{"kind", "status"}, {"status", 503}}}), ""},
    };
    for (auto& row : rows) {
        Uploads u(row.faults, row.host);
        u.Run();
        EXPECT_EQ(u.Stored().size(), 2u) << row.what;
    }
}
