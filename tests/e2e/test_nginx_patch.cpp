// The patch from nginx, the static server production puts in front of the bundles: `prelude-devserver`
// answers the version check and names nginx as the content server, which serves the tree that
// `prelude-bundle` builds with the production cache rules (docs/nginx/prelude-content.conf).
// nginx is installed by ./run setup; without it the test fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <fmt/format.h>

#include "tests/e2e/ClientRun.h"
#include "tests/e2e/DevServerProcess.h"
#include "tests/e2e/HttpGet.h"
#include "tests/e2e/NginxProcess.h"
#include "tests/e2e/SnapshotFiles.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using namespace prelude::test;

namespace {

namespace fs = std::filesystem;

// The served bundles whose bytes the package does not ship.
std::multiset<std::string> NotShipped(const fs::path& served, const fs::path& shipped) {
    std::multiset<std::string> names;
    for (auto& e : fs::directory_iterator(served)) {
        const std::string name = e.path().filename();
        if (name != "assetHashSnapshot" && (!fs::exists(shipped / name) || ReadAll(shipped / name) != ReadAll(e.path()))) names.insert(name);
    }
    return names;
}

}  // namespace

TEST(NginxPatch, ThePatchServedByNginxEndsWithTheServersBundlesInstalled) {
    TempDir dir;
    const fs::path served = DemoContentTree() / "android/2/bundle_1";
    NginxProcess nginx(DemoContentTree(), dir / "nginx");
    ASSERT_GT(nginx.port(), 0) << nginx.error();

    dir.Write("server.json", fmt::format(R"({{"version": {{"error_code": "ok", "server_status": "normal", "resources_version": "2",
        "adrs_list": {{"cdn_android": "127.0.0.1:{}"}}}}}})", nginx.port()));
    fs::path versionLog = dir / "version-requests.jsonl";
    DevServerProcess server({"--config", (dir / "server.json").string(), "--log", versionLog.string()});
    ASSERT_GT(server.port(), 0);
    fs::path data = dir / "data";
    auto run = RunClient({"--package", DemoPackage().string(), "--data", data.string(), "--fast", "--max-seconds", "60", "--online",
                          "--network-setting", server.WriteNetworkSetting(dir / "network.json").string(), "--answer", "UI_UPDATE_FILE=1"},
                         dir / "run");
    EXPECT_EQ(run.exitCode, 4) << run.output;

    const auto patch = NotShipped(served, DemoPackage() / "streaming/bundle_1");
    ASSERT_FALSE(patch.empty()) << "the demo's version 2 changes no bundle";
    auto fetched = RequestedBundles(nginx.accessLog(), "/android/2/bundle_1/");
    EXPECT_EQ(std::multiset<std::string>(fetched.begin(), fetched.end()), std::multiset<std::string>(patch.begin(), patch.end())) << run.output;
    auto gameFetched = RequestedBundles(nginx.accessLog(), "/android/bundle_1/");
    EXPECT_EQ(std::multiset<std::string>(gameFetched.begin(), gameFetched.end()), DemoGameFetches())
        << run.output;
    std::ifstream access(nginx.accessLog());
    for (std::string line; std::getline(access, line);) EXPECT_EQ(Json::parse(line).value("status", 0), 200) << line;
    EXPECT_TRUE(RequestedBundles(versionLog, "/android/").empty()) << "the content comes from nginx alone";

    for (auto& e : fs::directory_iterator(served))
        EXPECT_EQ(ReadAll(data / "bundle_1" / e.path().filename()), ReadAll(e.path())) << e.path().filename();
}

// What makes a CDN in front of the content server safe: a published version's folder is cached
// for a year and never asked for again; the newest version's folder (bundle_1/ beside the
// versions) and every snapshot outside a version folder are revalidated on each use, which costs
// a 304 while unchanged. nginx with the production rules and `prelude-devserver --static` send
// the same headers for the same files.
TEST(ContentServerCaching, PublishedVersionsAreImmutableAndTheNewestVersionIsRevalidated) {
    TempDir dir;
    const fs::path tree = dir / "tree";
    for (auto* file : {"android/12/bundle_1/assetHashSnapshot", "android/12/bundle_1/model.common",
                       "android/bundle_1/assetHashSnapshot", "android/bundle_1/model.common"})
        dir.Write("tree/" + std::string(file), std::string("bytes of ") + file);
    NginxProcess nginx(tree, dir / "nginx");
    ASSERT_GT(nginx.port(), 0) << nginx.error();
    DevServerProcess devserver({"--static", tree.string()});
    ASSERT_GT(devserver.port(), 0);

    const std::string immutable = "public, max-age=31536000, immutable";
    const struct {
        const char* path;
        std::string cacheControl;
    } rows[] = {
        {"/android/12/bundle_1/model.common", immutable},
        {"/android/12/bundle_1/assetHashSnapshot", immutable},
        {"/android/bundle_1/assetHashSnapshot", "no-cache"},
        {"/android/bundle_1/model.common", "no-cache"},
    };
    for (auto& row : rows) {
        HttpAnswer fromNginx = HttpGet(nginx.port(), row.path);
        HttpAnswer fromDevserver = HttpGet(devserver.port(), row.path);
        for (auto* answer : {&fromNginx, &fromDevserver}) {
            const char* server = answer == &fromNginx ? "nginx" : "prelude-devserver";
            SCOPED_TRACE(std::string(server) + " " + row.path);
            EXPECT_EQ(answer->status, 200);
            EXPECT_EQ(answer->header("cache-control"), row.cacheControl);
            EXPECT_EQ(answer->header("x-content-type-options"), "nosniff");
            EXPECT_EQ(answer->body, std::string("bytes of ") + (row.path + 1));
            ASSERT_FALSE(answer->header("etag").empty());
            HttpAnswer again = HttpGet(answer == &fromNginx ? nginx.port() : devserver.port(), row.path,
                                       {"If-None-Match: " + answer->header("etag")});
            EXPECT_EQ(again.status, 304);
            EXPECT_EQ(again.body, "");
            EXPECT_EQ(again.header("cache-control"), row.cacheControl);
        }
        EXPECT_EQ(fromDevserver.header("etag"), fromNginx.header("etag")) << row.path;
        EXPECT_EQ(fromDevserver.header("last-modified"), fromNginx.header("last-modified")) << row.path;
    }
    // A version not published yet must not be cached for a year: once it is, clients need it.
    for (int port : {nginx.port(), devserver.port()}) {
        HttpAnswer missing = HttpGet(port, "/android/13/bundle_1/assetHashSnapshot");
        EXPECT_EQ(missing.status, 404);
        EXPECT_EQ(missing.header("cache-control").find("immutable"), std::string::npos);
    }
}
