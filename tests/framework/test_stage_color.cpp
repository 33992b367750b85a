/*
 * Checks how the stage's two global shader colours, key light and environment, are chosen from a
 * stack of holders. The default holder sits at the bottom and takes its colours from a table in a
 * shipped bundle, or stays white without a usable one; the last registered holder above it
 * decides. Content is built first, then a harness runs on the package and the bundle manifest is
 * set, and after that the stage can be created. Results are mostly read back from the shader
 * globals, so the tests see what drawing would use.
 */
#include <gtest/gtest.h>

#include "engine/render/Shader.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/stage/StageDefaultSetting.h"
#include "framework/stage/TStageColor.h"
#include "tests/framework/BootRoadRun.h"
#include "tests/framework/BuiltContent.h"

namespace prelude::test {
namespace {

using Token = TStageColor::ControlToken;

// The table in the colour encoding the JSON helper reads: one member per channel.
constexpr const char* kTable = R"({"keyLightColor_r": 1, "keyLightColor_g": 0.8, "keyLightColor_b": 0.6, "keyLightColor_a": 1,
                                   "envColor_r": 0.2, "envColor_g": 0.3, "envColor_b": 0.5, "envColor_a": 1})";
// The same numbers as in kTable; a change to one needs the same change to the other.
const Color kTableLight{1, 0.8f, 0.6f, 1}, kTableEnv{0.2f, 0.3f, 0.5f, 1};

// Content with the stage colour table in a shipped bundle (or without one), and a world on it.
struct StageContent {
    ContentFolder content;
    bundletool::BuildResult built;
    // Held by pointer because the harness needs the package root, which is known once the build in
    // the constructor has run.
    std::unique_ptr<Harness> h;

    explicit StageContent(const std::string& table) {
        std::string extra;
        // With no table text neither the file nor its bundle is described, which gives the tests
        // content that lacks the table altogether.
        if (!table.empty()) {
            content.temp.Write("src/Table/StageColor.json", table);
            extra = "bundle tables.tables.all\n  ship\n  text StageColor Table/StageColor.json\n";
        }
        content.Describe(1, extra);
        built = content.Build("out");
        h = std::make_unique<Harness>(PackageAt(built.packageRoot));
        auto manifest = AssetBundle::LoadFromFile(built.serverFolder / "bundle_1");
        // The table is looked up through the bundles, so the manifest has to be in place before a
        // test touches TStageColor.
        BundleHub::manifest = manifest->LoadAsset<BundleManifest>(BundleManifest::kAssetName, AssetType::Manifest);
    }
};

Color Light() { return Shader::GetGlobalColor(Shader::PropertyToID(TStageColor::propertyKeyLight)); }
Color Env() { return Shader::GetGlobalColor(Shader::PropertyToID(TStageColor::propertyEnv)); }

class StageColorTest : public ::testing::Test {
protected:
    StageContent c{kTable};
    // Comes after c because the stage reads its table when it is created. The tokens below are
    // destroyed before c, and so leave the stack while the harness still exists.
    TStageColor& stage = TStageColor::current();
    Token a{{1, 0, 0, 1}, {0, 0, 1, 1}};
    Token b{{0, 1, 0, 1}, {1, 1, 0, 1}};
};

TEST_F(StageColorTest, WithOnlyTheDefaultHolderTheColoursAreTheTables) {
    EXPECT_EQ(Light(), kTableLight);
    EXPECT_EQ(Env(), kTableEnv);
    ASSERT_EQ(stage.controlTokens.size(), 1u);
    EXPECT_EQ(stage.controlTokens.front(), &stage.defaultToken);
    EXPECT_GE(stage.shaderIDKeyLightColor, 0);
    EXPECT_NE(stage.shaderIDKeyLightColor, stage.shaderIDEnvColor);
    // The table's text is not kept once read.
    EXPECT_FALSE(AssetBundleCache::Instance()->objectCache.count("bundle_1/tables.tables.all/stagecolor"));
}

TEST_F(StageColorTest, TheLastRegisteredHolderDecidesAndUnregisteringGivesControlBack) {
    stage.RegisterToken(&a);
    stage.RegisterToken(&b);
    EXPECT_EQ(Light(), b.keyLightColor);
    EXPECT_EQ(Env(), b.envColor);
    stage.UnregisterToken(&b);
    EXPECT_EQ(Light(), a.keyLightColor);
    stage.UnregisterToken(&a);
    // With both holders gone the default one is on top again, and its table colours return without
    // another load.
    EXPECT_EQ(Light(), kTableLight);
    EXPECT_EQ(Env(), kTableEnv);
}

TEST_F(StageColorTest, AHolderIsOnTheStackOnceAndRemovingOneBelowTheTopKeepsTheColours) {
    stage.RegisterToken(&a);
    stage.RegisterToken(&b);
    // Registering a holder that is already there does not move it to the top: the stack stays
    // default, a, b, so its size is 3 and b still decides.
    stage.RegisterToken(&a);
    EXPECT_EQ(stage.controlTokens.size(), 3u);
    EXPECT_EQ(Light(), b.keyLightColor);
    stage.UnregisterToken(&a);
    EXPECT_EQ(Light(), b.keyLightColor);
    stage.UnregisterToken(&a);  // no longer there: nothing happens
    EXPECT_EQ(stage.controlTokens.size(), 2u);
}

TEST_F(StageColorTest, TheDefaultModeForcesTheDefaultHolderWhileTheStackStays) {
    stage.RegisterToken(&a);
    stage.RegisterToken(&b);
    stage.SetDefaultColor(true);
    EXPECT_EQ(Light(), kTableLight);
    EXPECT_EQ(stage.controlTokens.size(), 3u);
    Token third{{0.5f, 0.5f, 0.5f, 1}, {0.1f, 0.1f, 0.1f, 1}};
    // The holder is still pushed while the default mode is on, which is why its colours, and not
    // b's, appear when the mode is switched off below.
    stage.RegisterToken(&third);
    EXPECT_EQ(Light(), kTableLight);  // nothing visible changes
    stage.SetDefaultColor(false);
    EXPECT_EQ(Light(), third.keyLightColor);
    EXPECT_EQ(Env(), third.envColor);
}

TEST_F(StageColorTest, UpdateAppliesOnlyTheActiveHolder) {
    stage.RegisterToken(&a);
    stage.RegisterToken(&b);
    a.keyLightColor = {0.3f, 0.3f, 0.3f, 1};
    // a lies below b, so its update must not reach the shader; the new colour stays in the token
    // until b is removed.
    a.Update();
    EXPECT_EQ(Light(), b.keyLightColor);
    b.envColor = {0.9f, 0.9f, 0.9f, 1};
    b.Update();
    EXPECT_EQ(Env(), b.envColor);
    // A's change shows once it is on top again.
    stage.UnregisterToken(&b);
    EXPECT_EQ(Light(), (Color{0.3f, 0.3f, 0.3f, 1}));
}

TEST_F(StageColorTest, AHolderThatGoesAwayLeavesTheStack) {
    {
        Token passing{{0.7f, 0, 0, 1}, {0, 0.7f, 0, 1}};
        stage.RegisterToken(&passing);
        EXPECT_EQ(Light(), passing.keyLightColor);
    }
    // The token's destructor took it off the stack, leaving the default holder alone, with no
    // explicit unregistering.
    EXPECT_EQ(stage.controlTokens.size(), 1u);
    EXPECT_EQ(Light(), kTableLight);
}

TEST_F(StageColorTest, LoadKeepsWhatIsMissingAndSaveWritesTheDefaultHolder) {
    // No key light members are given, so that colour keeps the table's value while the environment
    // colour is replaced.
    stage.Load(JsonValue::Parse(R"({"envColor_r": 1, "envColor_g": 0, "envColor_b": 0, "envColor_a": 1})"));
    EXPECT_EQ(stage.defaultToken.keyLightColor, kTableLight);
    EXPECT_EQ(stage.defaultToken.envColor, (Color{1, 0, 0, 1}));
    Json saved = stage.Save("ignored");
    std::vector<std::string> keys;
    for (auto& [key, value] : saved.items()) keys.push_back(key);
    // Compared as a list, so the order of the written members counts as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"keyLightColor_r", "keyLightColor_g", "keyLightColor_b", "keyLightColor_a", "envColor_r",
                                              "envColor_g", "envColor_b", "envColor_a"}));
    EXPECT_FLOAT_EQ(saved["envColor_r"].get<float>(), 1);
    EXPECT_FLOAT_EQ(saved["keyLightColor_b"].get<float>(), 0.6f);
}

TEST(StageColorTable, WithoutATableTheDefaultHolderStaysWhite) {
    StageContent c{""};
    EXPECT_FALSE(TStageColor::hasCurrent());
    TStageColor::Initialize();
    EXPECT_TRUE(TStageColor::hasCurrent());
    EXPECT_EQ(Light(), (Color{1, 1, 1, 1}));
    EXPECT_EQ(Env(), (Color{1, 1, 1, 1}));
}

TEST(StageColorTable, ABrokenTableIsLoggedAndLeavesTheDefaultWhite) {
    // The text has no closing brace, so it fails to parse as a whole and no channel is taken from
    // it.
    StageContent c{R"({"keyLightColor_r": "bright")"};
    TStageColor::Initialize();
    EXPECT_EQ(Light(), (Color{1, 1, 1, 1}));
    EXPECT_TRUE(LoggedLine("StageColor: bundle_1/tables.tables.all/StageColor", LogLevel::Error));
}

// The demo ships the table in the package's bundles, so a first run already has its colours.
TEST(StageColorTable, TheDemosShippedTableLightsTheStage) {
    TempDir out;
    auto built = BuildDemoContent(out.path(), "v1");
    Harness h{PackageAt(built.packageRoot)};
    auto manifest = AssetBundle::LoadFromFile(built.packageRoot / "streaming/bundle_1/bundle_1");
    BundleHub::manifest = manifest->LoadAsset<BundleManifest>(BundleManifest::kAssetName, AssetType::Manifest);
    TStageColor::Initialize();
    // These are the values of the demo's own table, so editing that table means editing them here.
    EXPECT_EQ(Light(), (Color{1, 0.86f, 0.72f, 1}));
    EXPECT_EQ(Env(), (Color{0.62f, 0.7f, 1, 1}));
}

TEST(StageDefaultSettingAsset, ReadsTheActorCameraMargin) {
    auto setting = StageDefaultSetting::FromText(R"({"actorCamMargin_x": 0.5, "actorCamMargin_y": 1.5})", "setting.json");
    ASSERT_TRUE(setting);
    EXPECT_EQ((*setting)->actorCamMargin, (Vec2{0.5f, 1.5f}));
    // An array instead of an object is refused, and the error carries the file name passed in, so
    // the log can point to the source.
    auto refused = StageDefaultSetting::FromText("[1]", "setting.json");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().file, "setting.json");
}

}  // namespace
}  // namespace prelude::test
