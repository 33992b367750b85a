/*
 * Checks the names and values that shaders share and the material files that refer to them.
 * Property ids, global colours and their version are static state, so some tests call
 * ResetStaticState to start clean or to see what survives it. Material::FromText turns Json text
 * into either a material or an error, and the material tests register the render components before
 * they use it.
 */
#include <gtest/gtest.h>

#include "engine/core/StaticState.h"
#include "engine/image/Texture.h"
#include "engine/render/RenderRegistration.h"
#include "engine/render/Shader.h"

namespace prelude {
namespace {

TEST(ShaderProperties, AnIdNamesOnePropertyForTheWholeRun) {
    const int a = Shader::PropertyToID("_Filter"), b = Shader::PropertyToID("_Intensity");
    EXPECT_NE(a, b);
    // A reset clears values but not ids, so an id stored before it still names the same property.
    ResetStaticState();
    EXPECT_EQ(Shader::PropertyToID("_Filter"), a);
}

TEST(ShaderProperties, GlobalColoursReadTheFallbackUntilSetAndAreResetBetweenRuns) {
    ResetStaticState();
    const int id = Shader::PropertyToID("_g_Test_Color");
    EXPECT_EQ(Shader::GetGlobalColor(id, {1, 1, 1, 1}), (Color{1, 1, 1, 1}));
    Shader::SetGlobalColor(id, {0.25f, 0.5f, 0.75f, 1});
    EXPECT_EQ(Shader::GetGlobalColor(id, {1, 1, 1, 1}), (Color{0.25f, 0.5f, 0.75f, 1}));
    ResetStaticState();
    // Without a fallback an unset colour reads as all zeros, which also shows that the value set
    // above is gone.
    EXPECT_EQ(Shader::GetGlobalColor(id), (Color{0, 0, 0, 0}));
}

TEST(ShaderProperties, TheGlobalsVersionMovesOnlyWhenAValueChanges) {
    const int id = Shader::PropertyToID("_g_Test_Version");
    Shader::SetGlobalColor(id, {1, 0, 0, 1});
    // Read after the first set, which may itself move the version. From here the same colour must
    // leave it alone and another must change it; the direction is not checked.
    const auto before = Shader::globalsVersion();
    Shader::SetGlobalColor(id, {1, 0, 0, 1});
    EXPECT_EQ(Shader::globalsVersion(), before);
    Shader::SetGlobalColor(id, {0, 1, 0, 1});
    EXPECT_NE(Shader::globalsVersion(), before);
}

TEST(ShaderProperties, BuiltInShadersAreFoundByName) {
    auto bloom = Shader::Find("Hidden/Bloom");
    ASSERT_TRUE(bloom);
    EXPECT_EQ(bloom->passCount(), 5);
    // The last of the five, the one the bloom tests run as pass 4.
    EXPECT_EQ(bloom->pass(4).name, "DebugBloom");
    EXPECT_TRUE(Shader::Find("Stage/Lit"));
    EXPECT_FALSE(Shader::Find("Hidden/Nothing"));
}

}  // namespace
}  // namespace prelude

namespace prelude {
namespace {

TEST(MaterialFiles, NameTheirShaderAndRenderQueue) {
    RegisterRenderComponents();
    auto lit = Material::FromText(R"({"shader": "Stage/Lit", "renderQueue": 3100, "color": [2, 2, 2, 1]})", "lit.mat");
    ASSERT_TRUE(lit) << lit.error().Text();
    // The same shader object that Find returns, not one made for this material.
    EXPECT_EQ((*lit)->shader(), Shader::Find("Stage/Lit"));
    EXPECT_EQ((*lit)->renderQueue(), 3100);
    EXPECT_EQ((*lit)->color(), (Color{2, 2, 2, 1}));
    auto plain = Material::FromText("{}", "plain.mat");
    ASSERT_TRUE(plain);
    // An empty file is valid: it gives no shader and the default queue of 3000.
    EXPECT_FALSE((*plain)->shader());
    EXPECT_EQ((*plain)->renderQueue(), 3000);
}

TEST(MaterialFiles, AShaderOrQueueThatCannotBeUsedRefusesTheMaterial) {
    RegisterRenderComponents();
    // The text of a file and a part of its error. −1 is a whole number and fails on the queue's
    // own range, while 2.5, the quoted "3000" and 1e12, which exceeds 2147483647, are already
    // refused as integers.
    const std::pair<const char*, const char*> rows[] = {
        {R"({"shader": "Stage/Nothing"})", "bad.mat: \"shader\": must name a shader, found \"Stage/Nothing\""},
        {R"({"shader": 3})", "bad.mat: \"shader\": must name a shader, found 3"},
        {R"({"renderQueue": -1})", "renderQueue: expected a render queue from 0 to 1048576"},
        {R"({"renderQueue": 2.5})", "renderQueue: expected a whole number from -2147483648 to 2147483647, found 2.5"},
        {R"({"renderQueue": "3000"})", "renderQueue: expected a whole number from -2147483648 to 2147483647, found \"3000\""},
        {R"({"renderQueue": 1e12})", "renderQueue: expected a whole number from -2147483648 to 2147483647, found 1000000000000.0"},
    };
    for (const auto& [text, error] : rows) {
        auto material = Material::FromText(text, "bad.mat");
        ASSERT_FALSE(material) << text;
        const std::string said = material.error().Text();
        // Searching backwards from position 0 can only match at the start, so this asks whether
        // the error begins with the file's name.
        EXPECT_EQ(said.rfind("bad.mat: ", 0), 0u) << said;
        EXPECT_NE(said.find(error), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace prelude
