/*
 * Checks how a bundle manifest answers questions about dependencies and how it is read from text.
 * Most tests build the manifest in memory from name, hash and dependency lists; one sends it as
 * JSON through a real bundle and compares the answers on both sides. The order of the dependencies
 * matters as much as the set, since each bundle must come after those it needs.
 */
#include <gtest/gtest.h>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleManifest.h"
#include "tests/engine/bundles/BundleFixture.h"

namespace prelude::test {
namespace {

std::shared_ptr<BundleManifest> Diamond() {
    // ui.main needs ui.common and font.font; ui.common needs font.font and art.shared.
    return BundleManifest::Create({{"font.font", "h1", {}},
                                   {"art.shared", "h2", {}},
                                   {"ui.common", "h3", {"font.font", "art.shared"}},
                                   {"ui.main", "h4", {"ui.common", "font.font"}}},
                                  {"ui.hd", "ui.sd"});
}

TEST(BundleManifest, AllDependenciesComeOnceWithTheirOwnNeedsFirst) {
    auto m = Diamond();
    // From ui.main the walk enters ui.common first, which puts font.font and art.shared ahead of
    // it; font.font then comes up again as a direct need and is not repeated.
    EXPECT_EQ(m->GetAllDependencies("ui.main"), (std::vector<std::string>{"font.font", "art.shared", "ui.common"}));
    EXPECT_EQ(m->GetDirectDependencies("ui.main"), (std::vector<std::string>{"ui.common", "font.font"}));
    EXPECT_TRUE(m->GetAllDependencies("font.font").empty());
    // An unknown name gives an empty list, the same answer as for a bundle without needs.
    EXPECT_TRUE(m->GetAllDependencies("not.listed").empty());
}

TEST(BundleManifest, ACycleIsCutWhereItCloses) {
    auto m = BundleManifest::Create({{"a.a", "1", {"b.b"}}, {"b.b", "2", {"a.a"}}}, {});
    // The way back from b.b to a.a is dropped, so the walk ends and a bundle is not listed as its
    // own dependency.
    EXPECT_EQ(m->GetAllDependencies("a.a"), (std::vector<std::string>{"b.b"}));
}

TEST(BundleManifest, SurvivesItsOwnTextThroughABundle) {
    Harness h;
    auto original = Diamond();
    AssetBundleWriter writer("bundle_1");
    std::string error;
    ASSERT_TRUE(writer.Add(BundleManifest::kAssetName, AssetType::Manifest, Bytes(original->ToJson()), error));
    ASSERT_TRUE(writer.Write(h.temp() / "bundle_1", error));
    auto bundle = AssetBundle::LoadFromFile(h.temp() / "bundle_1");
    // The lower-case name works because bundles look up assets without regard to case.
    auto m = bundle->LoadAsset<BundleManifest>("assetbundlemanifest", AssetType::Manifest);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetAllAssetBundles(), original->GetAllAssetBundles());
    EXPECT_EQ(m->GetAssetBundleHash("ui.common"), "h3");
    EXPECT_EQ(m->GetAllAssetBundlesWithVariant(), (std::vector<std::string>{"ui.hd", "ui.sd"}));
    EXPECT_EQ(m->GetAllDependencies("ui.main"), original->GetAllDependencies("ui.main"));
}

TEST(BundleManifest, RefusesTextThatIsNotAManifest) {
    // In order: the top level is a list, bundles is not a list, a name is not a string, a name is
    // listed twice, and a dependency names a bundle that is not listed.
    for (std::string text : {R"([])", R"({"bundles": {}})", R"({"bundles": [{"name": 1, "hash": "x"}]})",
                             R"({"bundles": [{"name": "a", "hash": "x"}, {"name": "a", "hash": "y"}]})",
                             R"({"bundles": [{"name": "a", "hash": "x", "dependencies": ["ghost"]}]})"})
        EXPECT_THROW(BundleManifest::Parse(text), std::exception) << text;
}

}  // namespace
}  // namespace prelude::test
