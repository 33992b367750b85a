/*
 * Checks the manifest that records which bundles need which others: how the needs are put in
 * loading order, and which manifests are refused. Manifests are made either from entries in code,
 * through Create, or from JSON text, through Parse; both throw on a bad one. One test sends a
 * manifest through JSON and a real bundle file and compares it with the original. The tests rely
 * on a bundle's needs being listed before the bundle itself, because that is the order in which
 * they can be opened.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/bundles/AssetBundle.h"
#include "engine/bundles/BundleManifest.h"
#include "tests/engine/bundles/BundleFixture.h"

namespace prelude::test {
namespace {

// Each entry is a name, a hash and its direct needs; the second argument lists the names with a
// variant. font.font is reached by two paths, which is what tests that a shared need is listed
// once.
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
    // font.font and art.shared come before ui.common, which needs both. ui.main also needs
    // font.font directly, but it is not repeated, and ui.main itself is not in the list.
    EXPECT_EQ(m->GetAllDependencies("ui.main"), (std::vector<std::string>{"font.font", "art.shared", "ui.common"}));
    // Direct needs keep the order in which the entry gives them, not loading order.
    EXPECT_EQ(m->GetDirectDependencies("ui.main"), (std::vector<std::string>{"ui.common", "font.font"}));
    EXPECT_TRUE(m->GetAllDependencies("font.font").empty());
    // A name the manifest does not know has no needs; asking is not an error.
    EXPECT_TRUE(m->GetAllDependencies("not.listed").empty());
}

// Bundles that need each other could never be opened in order: the manifest is refused, and the
// error names them along the cycle.
TEST(BundleManifest, ACycleOfNeedsIsARefusedManifest) {
    struct Row {
        std::vector<BundleManifest::Entry> bundles;
        std::string cycle;
    };
    // The third row enters its cycle from outside: x.top leads to x.mid, and x.low leads back to
    // it. The report leaves out x.top and the harmless x.ok, and names the first bundle again at
    // the end to close the loop.
    for (const Row& row : std::vector<Row>{{{{"a.a", "1", {"b.b"}}, {"b.b", "2", {"a.a"}}}, "a.a -> b.b -> a.a"},
                                           {{{"self.ish", "1", {"self.ish"}}}, "self.ish -> self.ish"},
                                           {{{"x.top", "1", {"x.mid"}}, {"x.mid", "2", {"x.low"}}, {"x.low", "3", {"x.ok", "x.mid"}}, {"x.ok", "4", {}}},
                                            "x.mid -> x.low -> x.mid"}}) {
        // Checked twice: FindCycle gives the names, and Create must refuse the same bundles with
        // the same path in its message.
        EXPECT_EQ(fmt::format("{}", fmt::join(BundleManifest::FindCycle(row.bundles), " -> ")), row.cycle);
        try {
            BundleManifest::Create(row.bundles, {});
            // Reached only if Create did not throw. It does not end the test, so the remaining
            // rows are still tried.
            ADD_FAILURE() << row.cycle << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "bundles need each other in a cycle: " + row.cycle);
        }
    }
    // Two ways to one need are no cycle.
    EXPECT_TRUE(BundleManifest::FindCycle({{"p.p", "1", {"q.q", "r.r"}}, {"q.q", "2", {"r.r"}}, {"r.r", "3", {}}}).empty());
}

// A chain as long as a hostile manifest likes is walked without the call stack, each bundle once.
TEST(BundleManifest, ALongChainIsWalkedWithoutTheCallStack) {
    constexpr int kLength = 20'000;
    std::vector<BundleManifest::Entry> chain;
    for (int i = 0; i < kLength; ++i) {
        chain.push_back({"c." + std::to_string(i), "h", {}});
        // Each bundle needs the next, c.0 needing c.1 and so on; the last, c.19999, needs nothing
        // and ends the chain.
        if (i + 1 < kLength) chain.back().dependencies.push_back("c." + std::to_string(i + 1));
    }
    auto m = BundleManifest::Create(chain, {});
    auto all = m->GetAllDependencies("c.0");
    // One less than the length, as c.0 is not among its own needs.
    ASSERT_EQ(all.size(), std::size_t(kLength - 1));
    EXPECT_EQ(all.front(), "c." + std::to_string(kLength - 1)) << "the deepest need comes first";
    EXPECT_EQ(all.back(), "c.1");
}

TEST(BundleManifest, SurvivesItsOwnTextThroughABundle) {
    Harness h;
    auto original = Diamond();
    AssetBundleWriter writer("bundle_1");
    ASSERT_TRUE(writer.Add(BundleManifest::kAssetName, AssetType::Manifest, Bytes(original->ToJson())));
    ASSERT_TRUE(writer.Write(h.temp() / "bundle_1"));
    auto bundle = AssetBundle::LoadFromFile(h.temp() / "bundle_1");
    // The asset is asked for in lower case, relying on lookups that ignore case.
    auto m = bundle->LoadAsset<BundleManifest>("assetbundlemanifest", AssetType::Manifest);
    ASSERT_TRUE(m);
    // Names, hash, variants and computed order are compared separately, as each could be lost from
    // the text without the others.
    EXPECT_EQ(m->GetAllAssetBundles(), original->GetAllAssetBundles());
    EXPECT_EQ(m->GetAssetBundleHash("ui.common"), "h3");
    EXPECT_EQ(m->GetAllAssetBundlesWithVariant(), (std::vector<std::string>{"ui.hd", "ui.sd"}));
    EXPECT_EQ(m->GetAllDependencies("ui.main"), original->GetAllDependencies("ui.main"));
}

TEST(BundleManifest, RefusesTextThatIsNotAManifest) {
    struct Row {
        std::string text, error;
    };
    // Each row pairs a text with a part of the message it must cause. In the row with a bad name
    // at bundles[1], that bundle is listed as well as needed, so the name is at fault and not a
    // missing entry.
    for (const Row& row : std::vector<Row>{
             {R"([])", "not a JSON object"},
             {R"({"bundles": {}})", "no \"bundles\" array"},
             {R"({"bundles": [{"name": 1, "hash": "x"}]})", "\"name\" must be a string"},
             {R"({"bundles": [{"name": "a", "hash": "x"}, {"name": "a", "hash": "y"}]})", "'a' is listed twice"},
             {R"({"bundles": [{"name": "a", "hash": "x", "dependencies": ["ghost"]}]})", "depends on 'ghost', which is not listed"},
             {R"({"bundles": [{"name": "a.a", "hash": "x", "dependencies": ["b.b"]}, {"name": "b.b", "hash": "y", "dependencies": ["a.a"]}]})",
              "cycle: a.a -> b.b -> a.a"},
             // Names become file names: the same check as the snapshot's.
             {R"({"bundles": [{"name": "a.a", "hash": "x", "dependencies": ["../../../x"]}, {"name": "../../../x", "hash": "y"}]})",
              "bundles[1]: bundle name '../../../x' is not a safe file name"},
             {R"({"bundles": [{"name": "/etc/passwd", "hash": "x"}]})", "bundles[0]: bundle name '/etc/passwd' is not a safe file name"},
             {R"({"bundles": [{"name": "..", "hash": "x"}]})", "is not a safe file name"},
             {R"({"bundles": [], "variants": ["art.hd", "art\\..\\..\\x"]})", "variants[1]: bundle name 'art\\..\\..\\x' is not a safe file name"},
         }) {
        try {
            BundleManifest::Parse(row.text);
            ADD_FAILURE() << row.text << " was accepted";
        } catch (const std::exception& e) {
            // Looks for the expected words anywhere in the message, so the rest of its wording may
            // change without breaking the test.
            EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace prelude::test
