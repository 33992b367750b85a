// Movies on the boot road: once the patch is in place, the movies of the bundles this road copied
// from the package or downloaded are cached as plain files, from the bundles now installed. The
// content is the demo's with a shipped movie bundle; version 2 replaces its movie and adds a
// second movie bundle.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/Resources.h"
#include "framework/assets/MovieAssetBundleManager.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/ui/DialogAutomation.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

// The demo's content with the movie bundles, built into `out` (versions 1 and 2, one server tree).
struct MovieContent {
    TempDir source;
    TempDir out;
    bundletool::BuildResult v1, v2;

    MovieContent() {
        fs::copy(SourcePath("content/demo"), source / "src", fs::copy_options::recursive);
        source.Write("src/movies/opening_1.mp4", "OPENING-1");
        source.Write("src/movies/opening_2.mp4", "OPENING-2");
        source.Write("src/movies/intro.mp4", "INTRO");
        const std::string common = "files package\ninclude common.bundles\nbundle ui.movie_opening\n  ship\n";
        source.Write("src/movies-1.bundles", "version 1\n" + common + "  bytes Opening_Clip movies/opening_1.mp4\n");
        source.Write("src/movies-2.bundles", "version 2\n" + common + "  bytes Opening_Clip movies/opening_2.mp4\n"
                                             "bundle ui.movie_intro\n  bytes Intro movies/intro.mp4\n");
        v1 = Build(1);
        v2 = Build(2);
    }

    bundletool::BuildResult Build(int version) const {
        bundletool::BuildOptions options;
        options.description = source / ("src/movies-" + std::to_string(version) + ".bundles");
        options.out = out / ("v" + std::to_string(version));
        options.serverRoot = out / "server";
        return bundletool::Build(options).value();
    }
};

struct MovieRoad {
    const char* what;
    const char* resourcesVersion;
    // Cached file name (below Movie/bundle_1) and its bytes.
    std::map<std::string, std::string> movies;
};
void PrintTo(const MovieRoad& row, std::ostream* os) { *os << row.what; }

class PatchMovies : public ::testing::TestWithParam<MovieRoad> {
protected:
    MovieContent content;
    Harness h{PackageAt(content.v1.packageRoot)};
    std::unique_ptr<devserver::DevServer> server;

    void SetUp() override {
        PrepareBootRoad(h);
        server = ServeContent(content.out / "server", GetParam().resourcesVersion);
    }

    // The files of the movie cache and their bytes.
    std::map<std::string, std::string> Cached() const {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(h.dataPath() / "Movie/bundle_1", ec)) files[e.path().filename()] = *ReadTextFile(e.path());
        return files;
    }
};

TEST_P(PatchMovies, AreCachedFromTheInstalledBundlesOnceEach) {
    DialogAutomation::Install(h.world(), {{"UI_UPDATE_FILE", 1}});
    ASSERT_TRUE(h.world().LoadScene("0_preloading"));
    ScenePreLoading::Ins->OnInitSuc();
    ASSERT_TRUE(RunWithLoopback(h, [&] { return BootStagePasses(h, "patched") == 1; }));

    EXPECT_EQ(Cached(), GetParam().movies);
    for (auto& [file, bytes] : GetParam().movies) {
        const std::string line = "Cache Streaming Movie: " + (h.dataPath() / "Movie/bundle_1" / file).string();
        EXPECT_EQ(Log::Count(line), 1u) << "a bundle both copied and downloaded is cached once: " << file;
    }
    EXPECT_EQ(MovieAssetBundleManager::Instance()->GetCachedMoviePath("bundle_1", "bundle_1/ui.movie_opening/Opening_Clip"),
              (h.dataPath() / "Movie/bundle_1/ui.movie_opening.opening_clip.mp4").string());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, PatchMovies,
    ::testing::Values(MovieRoad{"NothingToDownload", "1", {{"ui.movie_opening.opening_clip.mp4", "OPENING-1"}}},
                      MovieRoad{"APatchReplacingAndAddingMovies",
                                "2",
                                {{"ui.movie_opening.opening_clip.mp4", "OPENING-2"}, {"ui.movie_intro.intro.mp4", "INTRO"}}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace prelude::test
