/*
 * Covers the services that read, write and unpack files, using real files below the harness's data
 * and package folders. The first tests take FileWriter, StreamingLoader and TFileHelper one at a
 * time. The two fixtures at the end build small bundles from source files, install them and load
 * the manifest, and then check that movies, the string table and scenes come out of those bundles.
 * Movie extraction goes on after the call that starts it, so those tests wait for it before they
 * read a file.
 */
#include <gtest/gtest.h>

#include <thread>

#include <fstream>

#include "engine/bundles/BundleNames.h"
#include "engine/bundles/FileReplace.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/assets/FileWriter.h"
#include "framework/assets/MovieAssetBundleManager.h"
#include "framework/assets/StreamingLoader.h"
#include "framework/assets/TFileHelper.h"
#include "framework/data/TJsonHelper.h"
#include "framework/launcher/SceneLoadUtil.h"
#include "framework/localization/TTable.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

namespace fs = std::filesystem;

// Installs a host that reports the given number of free bytes. Calling it again replaces the
// figure for the same world.
void FreeSpace(World& world, std::int64_t bytes) {
    AndroidHostOptions options;
    options.freeDiskSpace = bytes;
    AndroidHost::Install(world, options);
}

// The text is 10 bytes long: with 9 or 10 bytes free the write is refused and no file appears,
// with 11 it goes through.
TEST(FileWriter, FreeSpaceEqualToTheSizeIsNotEnough) {
    Harness h;
    auto target = (h.dataPath() / "bundle_1/ui.common").string();
    struct Row {
        std::int64_t free;
        bool written;
    };
    for (const Row& row : std::vector<Row>{{9, false}, {10, false}, {11, true}}) {
        FreeSpace(h.world(), row.free);
        // Each row starts without the file, so its existence afterwards tells what this row did.
        fs::remove(target);
        EXPECT_EQ(FileWriter().WriteAllText(target, "0123456789"), row.written) << row.free;
        EXPECT_EQ(fs::exists(target), row.written) << row.free;
    }
    EXPECT_EQ(*ReadTextFile(target), "0123456789");
}

// 1000 bytes are followed by 2, so anything left of the old contents would show behind "bc". The
// folders in the path do not exist beforehand, and the temporary file must be gone afterwards.
TEST(FileWriter, ReplacesTheOldFileWhole) {
    Harness h;
    FreeSpace(h.world(), 1 << 30);
    auto target = (h.dataPath() / "deep/er/file.bin").string();
    std::vector<std::uint8_t> first(1000, 'a'), second{'b', 'c'};
    ASSERT_TRUE(FileWriter().WriteAllBytes(target, first));
    ASSERT_TRUE(FileWriter().WriteAllBytes(target, second));
    EXPECT_EQ(*ReadTextFile(target), "bc");
    EXPECT_FALSE(fs::exists(PartialFileOf(target)));
}

// Two bundles written at once never share a temporary file: none is named like another's.
TEST(FileWriter, ItsTemporaryFileIsNamedAsNoBundleCanBe) {
    for (std::string bundle : {"ui.common", "ui.common.partial", "a", "bundle_1"}) {
        // The temporary name begins with the bundle's name but fails IsSafeBundleName, so no
        // bundle can have it as its own name, whatever the bundle beside it is called.
        const std::string temporary = PartialFileOf("bundle_1/" + bundle).filename().string();
        EXPECT_TRUE(temporary.starts_with(bundle)) << temporary;
        EXPECT_FALSE(IsSafeBundleName(temporary)) << temporary;
    }
}

// The first read uses an address with a file scheme, the second a plain path.
TEST(StreamingLoader, ReadsAPackageFileByAddress) {
    Harness h;
    h.WritePackageFile("streaming/bundle_1/assetHashSnapshot", R"({"version": 1, "datas": []})");
    StreamingLoader loader;
    auto path = "file://" + (h.packagePath() / "streaming/bundle_1/assetHashSnapshot").string();
    auto task = h.world().scheduler().Start(loader.ReadAllText(path), nullptr, "read");
    ASSERT_TRUE(h.RunUntil([&] { return task->finished; }));
    EXPECT_EQ(loader.text, R"({"version": 1, "datas": []})");
    auto bytes = h.world().scheduler().Start(loader.ReadAllBytes((h.packagePath() / "missing").string()), nullptr, "read");
    ASSERT_TRUE(h.RunUntil([&] { return bytes->finished; }));
    // A failed read leaves an empty array, not a missing one, so a caller has to look at the error
    // text to recognise it. Only Clean takes the array away.
    EXPECT_TRUE(loader.bytes && loader.bytes->empty());
    EXPECT_NE(loader.error.find("Cannot read file"), std::string::npos);
    loader.Clean();
    EXPECT_FALSE(loader.bytes);
    EXPECT_TRUE(loader.text.empty());
}

// The first two are inverses: one strips the Assets/Resources folder and the ending, the other
// puts them back.
TEST(TFileHelper, Paths) {
    EXPECT_EQ(TFileHelper::ConvertPathToResources("Assets/Resources/Table/Foo.bytes"), "Table/Foo");
    EXPECT_EQ(TFileHelper::GetPathInProject("Table/Foo"), "Assets/Resources/Table/Foo.bytes");
    EXPECT_EQ(TFileHelper::GetPathInServerJsonData("Table/Foo"), "../Table/Foo.json");
}

// The caller names the resource without an ending and gets the same kind of text whether the file
// is plain JSON or compressed. A missing resource gives no value, so it can be told from an empty
// text.
TEST(TFileHelper, LoadsPlainOrCompressedJsonAndNoneForAMissingResource) {
    Harness h;
    h.WritePackageFile("resources/Table/Plain.json", R"({"a": 1})");
    std::vector<std::uint8_t> packed;
    TJsonHelper::JsonToZip(R"({"b": 2})", packed, 9);
    h.WritePackageFile("resources/Table/Packed.bytes", std::string(packed.begin(), packed.end()));
    EXPECT_EQ(TFileHelper::LoadJsonString("Table/Plain"), R"({"a": 1})");
    EXPECT_EQ(TFileHelper::LoadJsonString("Table/Packed"), R"({"b": 2})");
    EXPECT_FALSE(TFileHelper::LoadJsonString("Table/Missing"));
}

class MovieCache : public ::testing::Test {
protected:
    // The steps build on each other: the sources must exist before the build, and the bundles must
    // be installed before the manifest is loaded.
    MovieCache() {
        c.content.temp.Write("src/intro.mp4", "MOVIE-BYTES");
        c.content.temp.Write("src/outro.mp4", "OUTRO-BYTES");
        c.content.Describe(1, "bundle ui.movie_intro\n  bytes Intro_Clip intro.mp4\nbundle ui.movie_outro\n  bytes Outro_Clip outro.mp4\n");
        c.built = c.content.Build("out");
        c.Install();
        c.LoadManifest();
    }
    BuiltContent c;
    // Declared after the content because members are initialised in that order, and the content
    // brings the harness that the manager runs in.
    MovieAssetBundleManager& movies = *MovieAssetBundleManager::Instance();
};

TEST_F(MovieCache, ExtractsMoviesOfMovieBundlesUnderTheirLowerCaseName) {
    // The list includes ui.common, which is not a movie bundle and must be passed over without
    // producing a file.
    movies.CacheToStreamingAssets("bundle_1", {"ui.common", "ui.movie_intro"}, false);
    movies.WaitForCaching();
    fs::path target = movies.GetCachedMoviePath("bundle_1", "ui.movie_intro", "Intro_Clip");
    // The file name joins the bundle's name and the lower-cased asset name, so Intro_Clip becomes
    // ui.movie_intro.intro_clip.mp4.
    EXPECT_EQ(target, c.h.dataPath() / "Movie/bundle_1/ui.movie_intro.intro_clip.mp4");
    EXPECT_EQ(movies.GetCachedMoviePath("bundle_1", "bundle_1/ui.movie_intro/Intro_Clip"), target.string());
    EXPECT_EQ(*ReadTextFile(target), "MOVIE-BYTES");
    EXPECT_TRUE(Log::Contains("Cache Streaming Movie: " + target.string(), LogLevel::Warning));
    EXPECT_FALSE(fs::exists(c.h.dataPath() / "Movie/bundle_1/ui.common.ui_common_dialog.mp4"));
    // Extraction must not leave the bundles it read in the shared cache.
    EXPECT_TRUE(AssetBundleCache::Instance()->bundleCaches.empty());
}

// The path is found even before anything has been extracted, so a file can be planted there.
// Without overwriting no work is started at all, which is why IsCaching is false right after the
// call.
TEST_F(MovieCache, AnExistingMovieIsKeptUnlessOverwritten) {
    fs::path target = movies.GetCachedMoviePath("bundle_1", "ui.movie_intro", "Intro_Clip");
    fs::create_directories(target.parent_path());
    std::ofstream(target) << "OLD";
    movies.CacheToStreamingAssets("bundle_1", {"ui.movie_intro"}, false);
    EXPECT_FALSE(movies.IsCaching());
    EXPECT_EQ(*ReadTextFile(target), "OLD");
    EXPECT_FALSE(LoggedLine("Cache Streaming Movie", LogLevel::Warning));
    movies.CacheToStreamingAssets("bundle_1", {"ui.movie_intro"}, true);
    while (movies.IsCaching()) std::this_thread::yield();
    EXPECT_EQ(*ReadTextFile(target), "MOVIE-BYTES");
}

// A movie that cannot be written is logged and leaves nothing cut under its name; the next one is still cached.
TEST_F(MovieCache, AFailedWriteIsLoggedAndTheOtherMoviesAreStillCached) {
    fs::path blocked = movies.GetCachedMoviePath("bundle_1", "ui.movie_intro", "Intro_Clip");
    fs::create_directories(blocked / "occupied");  // a folder in the file's place: the rename over it fails
    movies.CacheToStreamingAssets("bundle_1", {"ui.movie_intro", "ui.movie_outro"}, true);
    movies.WaitForCaching();
    EXPECT_TRUE(LoggedLine("movie " + blocked.string() + " not cached", LogLevel::Error));
    // The folder in the way must survive the failed write with its contents.
    EXPECT_TRUE(fs::is_directory(blocked / "occupied"));
    EXPECT_EQ(*ReadTextFile(movies.GetCachedMoviePath("bundle_1", "ui.movie_outro", "Outro_Clip")), "OUTRO-BYTES");
}

class BundleStringTable : public ::testing::Test {
protected:
    // The bundled text carries a suffix that the packed one lacks, so a test can tell which table
    // answered. The English column is there to expose a table whose language was not chosen again
    // after loading.
    BundleStringTable() {
        c.content.temp.Write("src/Table/TUIStringTable.json",
                             R"j({"dataArray": [{"stringID": "UI_CONFIRM", "english": "OK", "chineseSimplified": "确定(包)"}]})j");
        c.content.temp.Write("src/scene.json", R"({"objects": [{"name": "LoginRoot"}]})");
        c.content.Describe(1, "bundle tables.scriptableobjects.stringtable\n  json TUIStringTable Table/TUIStringTable.json\n"
                              "bundle scene.scene\n  scene 2_login scene.json\n");
        c.built = c.content.Build("out");
        c.Install();
        c.LoadManifest();
    }
    BuiltContent c;
};

TEST_F(BundleStringTable, ReplacesThePackedTableAndChoosesTheLanguageAgain) {
    c.h.WritePackageFile("resources/Table/TUIStringTable.json", R"({"dataArray": [{"stringID": "UI_CONFIRM", "chineseSimplified": "确定"}]})");
    // This lookup comes first so that the packed table is in use before the bundle replaces it.
    EXPECT_EQ(TTable::StringFind("UI_CONFIRM"), "确定");
    ASSERT_TRUE(TTable::LoadAssetBundleStringTable());
    EXPECT_EQ(TTable::StringFind("UI_CONFIRM"), "确定(包)");
    EXPECT_EQ(TTable::tActorStringTable()->currLang(), LanguageId::ChineseSimplified);
    EXPECT_TRUE(TTable::stringTableBundle);
    // The bundle is held by TTable itself and not entered in the shared cache.
    EXPECT_FALSE(AssetBundleCache::Instance()->bundleCaches.count(TTable::stringTableBundleName));
}

// The file is removed after the manifest was loaded, so the bundle is still listed but cannot be
// read.
TEST_F(BundleStringTable, AMissingBundleKeepsTheOldTable) {
    fs::remove(c.Installed(TTable::stringTableBundleName));
    EXPECT_FALSE(TTable::LoadAssetBundleStringTable());
    EXPECT_TRUE(Log::Contains(std::string("没有找到AB:GameAsset/bundle_1/") + TTable::stringTableBundleName, LogLevel::Error));
}

// The first scene needs no bundle. For 2_login the scene bundle is in the cache as soon as
// LoadScene returns, before the load itself is done.
TEST_F(BundleStringTable, ScenesAfterTheFirstComeFromTheSceneBundleLoadedOnce) {
    SceneLoadUtil::LoadScene(SceneLoadUtil::sceneNames[0]);
    EXPECT_FALSE(AssetBundleCache::Instance()->bundleCaches.count("scene.scene"));
    auto op = SceneLoadUtil::LoadScene("2_login");
    EXPECT_TRUE(AssetBundleCache::Instance()->bundleCaches.count("scene.scene"));
    ASSERT_TRUE(c.h.RunUntil([&] { return op.isDone(); }, 10));
    EXPECT_EQ(op.error(), "");
    EXPECT_NE(c.h.world().FindObject("LoginRoot"), nullptr);
    // Forgets the lines of the first load, so a line found below could only come from reading the
    // bundle a second time.
    Log::ClearCapture();
    SceneLoadUtil::LoadScene("2_login");
    EXPECT_FALSE(LoggedLine("准备读取AB包:scene.scene", LogLevel::Info));
}

}  // namespace
}  // namespace prelude::test
