/*
 * Writes small asset bundles to a temporary folder, opens them again and checks what comes back.
 * Most tests go through Build, which adds named, typed assets to a writer and returns the written
 * file, then load assets by name from the opened bundle. Between them they cover ordering, name
 * matching, decoding, loads that finish on a later frame, and what becomes of assets once their
 * bundle is unloaded. Failed loads give an empty pointer, with the reason looked for in the
 * captured log.
 */
#include <gtest/gtest.h>

#include "engine/bundles/AssetBundle.h"
#include "engine/core/Document.h"
#include "engine/image/Png.h"
#include "engine/image/Texture.h"
#include "tests/engine/bundles/BundleFixture.h"

namespace prelude::test {
namespace {

class AssetBundleTest : public ::testing::Test {
protected:
    Harness h;

    // The bundle's name also serves as its file name in the temporary folder. Failures are
    // reported with EXPECT, so the path is returned even when adding or writing failed, and the
    // caller's own check on the opened bundle then stops the test.
    std::filesystem::path Build(const std::string& name, const std::vector<std::tuple<std::string, AssetType, std::string>>& assets) {
        AssetBundleWriter writer(name);
        for (auto& [asset, type, bytes] : assets) {
            auto added = writer.Add(asset, type, Bytes(bytes));
            EXPECT_TRUE(added) << added.error().Text();
        }
        auto file = h.temp() / name;
        auto written = writer.Write(file);
        EXPECT_TRUE(written) << written.error().Text();
        return file;
    }
};

TEST_F(AssetBundleTest, ListsAssetsInTheOrderTheyWereAdded) {
    // The names are chosen so that sorting would show: by bytes Mid would come first, and ignoring
    // case alpha would.
    auto file = Build("ui.common", {{"Zeta", AssetType::Text, "z"}, {"alpha", AssetType::Json, "{}"}, {"Mid", AssetType::Bytes, "m"}});
    auto bundle = AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->name(), "ui.common");
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"Zeta", "alpha", "Mid"}));
}

TEST_F(AssetBundleTest, TheWriterRefusesWhatTheReaderWouldAndNamesTheAssetOrTheFile) {
    AssetBundleWriter writer("ui.common");
    ASSERT_TRUE(writer.Add("Title", AssetType::Text, Bytes("t")));
    // Differs from the first only in case, which counts as the same asset because lookups ignore
    // case.
    auto twice = writer.Add("TITLE", AssetType::Text, Bytes("t"));
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().Text(), "asset 'TITLE': already in bundle 'ui.common'");
    auto unsafe = writer.Add("../title", AssetType::Text, Bytes("t"));
    ASSERT_FALSE(unsafe);
    EXPECT_EQ(unsafe.error().Text(), "asset '../title': not a safe file name");
    // Refused additions leave no trace: only the first asset counts.
    EXPECT_EQ(writer.assetCount(), 1u);

    // A file where the bundle's folder should be: the archive cannot even be started.
    h.temp().Write("blocked", "a file");
    auto written = writer.Write(h.temp() / "blocked/ui.common");
    ASSERT_FALSE(written);
    // The error names a file ending in .partial, since the writer starts the archive under that
    // name and not under the final one.
    EXPECT_EQ(written.error().file, (h.temp() / "blocked/ui.common.partial").string());
    EXPECT_FALSE(written.error().reason.empty());
}

TEST_F(AssetBundleTest, NamesMatchWithoutRegardToCaseAndEachAssetDecodesOnce) {
    auto file = Build("model.common", {{"TActor", AssetType::Template, TemplateText("TActor")}});
    auto bundle = AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(bundle);
    auto a = bundle->LoadAsset<Template>("tactor", AssetType::Template);
    ASSERT_TRUE(a);
    // Compares pointers, not contents: the second lookup, in another case and without a type, must
    // hand back the object already decoded.
    EXPECT_EQ(a, bundle->LoadAsset("TACTOR"));
    ASSERT_NE(a->Instantiate(), nullptr);
    EXPECT_EQ(h.world().FindObject("TActor")->name(), "TActor");
}

TEST_F(AssetBundleTest, AnAssetOfAnotherTypeOrNotThereIsNone) {
    auto file = Build("b", {{"t", AssetType::Text, "hello"}});
    auto bundle = AssetBundle::LoadFromFile(file);
    ASSERT_TRUE(bundle);
    // Asking for the wrong type gives nothing and logs both types, even though the name exists.
    EXPECT_FALSE(bundle->LoadAsset("t", AssetType::Texture));
    EXPECT_TRUE(Logged("is a text, not a texture", LogLevel::Error));
    EXPECT_FALSE(bundle->LoadAsset("missing"));
    auto text = bundle->LoadAsset<TextAsset>("t", AssetType::Text);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "hello");
}

TEST_F(AssetBundleTest, OpensFromBytesAsFromAFile) {
    auto file = Build("b", {{"t", AssetType::Text, "from memory"}});
    // The second argument is the name the bundle goes by in messages, as there is no path to take
    // it from.
    auto bundle = AssetBundle::LoadFromMemory(ReadAll(file), "GameAsset/bundle_1/b");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("t", AssetType::Text)->text, "from memory");
}

TEST_F(AssetBundleTest, TexturesDecodeFromPng) {
    Image image(3, 2);
    auto png = EncodePng(image);
    AssetBundleWriter writer("tex");
    ASSERT_TRUE(writer.Add("bg", AssetType::Texture, png));
    // The writer accepts these bytes because it does not decode what it packs; the damage shows
    // only when the asset is loaded.
    ASSERT_TRUE(writer.Add("broken", AssetType::Texture, Bytes("not a png")));
    ASSERT_TRUE(writer.Write(h.temp() / "tex"));
    auto bundle = AssetBundle::LoadFromFile(h.temp() / "tex");
    auto texture = bundle->LoadAsset<Texture>("bg", AssetType::Texture);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 3);
    // Opening the bundle succeeded despite the bad image, and the good texture beside it loaded,
    // so one broken asset costs only itself.
    EXPECT_FALSE(bundle->LoadAsset("broken"));
    EXPECT_TRUE(Logged("Asset 'broken' of bundle", LogLevel::Error));
}

TEST_F(AssetBundleTest, AsynchronousLoadsFinishOnTheNextFrame) {
    auto file = Build("b", {{"t", AssetType::Text, "later"}});
    auto bundle = AssetBundle::LoadFromFile(file);
    auto request = bundle->LoadAssetAsync("T", AssetType::Text);
    auto missing = bundle->LoadAssetAsync("nothing");
    // Even though the bundle is already open, a request is not done in the frame that made it; the
    // world has to be stepped first.
    EXPECT_FALSE(request.isDone());
    h.Step(2);
    ASSERT_TRUE(request.isDone());
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(request.asset())->text, "later");
    // A request for an unknown name finishes too, with no asset, so a caller waiting on isDone()
    // is not left waiting.
    EXPECT_TRUE(missing.isDone());
    EXPECT_FALSE(missing.asset());
}

TEST_F(AssetBundleTest, UnloadingWithObjectsMarksThemDestroyedWithoutItKeepsThem) {
    auto file = Build("b", {{"t", AssetType::Text, "x"}});
    auto kept = AssetBundle::LoadFromFile(file);
    auto keptAsset = kept->LoadAsset("t");
    // Assets handed out earlier live on, but the bundle itself gives out no more.
    kept->Unload(false);
    EXPECT_FALSE(AssetBundle::IsDestroyed(keptAsset));
    EXPECT_FALSE(kept->LoadAsset("t"));

    auto dropped = AssetBundle::LoadFromFile(file);
    auto droppedAsset = dropped->LoadAsset("t");
    // The caller still holds its pointer, so the object is not freed; it is marked, and
    // IsDestroyed is how a holder finds out.
    dropped->Unload(true);
    EXPECT_TRUE(AssetBundle::IsDestroyed(droppedAsset));
}

}  // namespace
}  // namespace prelude::test
