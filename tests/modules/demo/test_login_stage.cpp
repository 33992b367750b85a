// The stage the demo module gives its login scene: the scene document of the demo content, loaded
// with the module's code built in, drawn headless as a screenshot would be.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Resources.h"
#include "engine/image/Png.h"
#include "engine/module/ModuleAbi.h"
#include "engine/render/ParticleRenderer.h"
#include "framework/Registration.h"
#include "framework/sdk/ZefSDKCallback.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/standin/SdkStandIn.h"
#include "framework/stage/BloomEffect.h"
#include "framework/stage/TStageColor.h"
#include "framework/stage/UIEffectRenderQueue.h"
#include "modules/demo/LoginStage.h"
#include "tests/harness/Harness.h"
#include "toolkit/UISystem.h"
#include "toolkit/render/DrawList.h"

// Declared here with C linkage so that SetUp can call the built-in module's entry directly and
// hand it a host.
extern "C" bool PreludeModuleEntry(prelude::ModuleHost* host);

using namespace prelude;

namespace {

// gtest makes a new fixture for each test, so each one starts from its own world and a freshly
// loaded scene.
class LoginStageTest : public ::testing::Test {
protected:
    test::Harness h{[] {
        test::HarnessOptions options;
        options.packagePath = test::SourcePath("content/demo/package");
        return options;
    }()};
    demo::LoginStage* stage = nullptr;

    // The component types, the module and the scene source are in place before LoadScene, which
    // reads the document through them. A failed ASSERT here is fatal and gtest then skips the test
    // body, so the tests use stage without a null check.
    void SetUp() override {
        RegisterFrameworkComponents();
        // The login screen beside the stage talks to the publisher SDK: its stand-in, ready.
        InstallSdkStandIn(h.world());
        ZefSDKCallback::InitCallback();
        ZefSDKInterface::Instance()->Init();
        ModuleHost host;
        host.world = &h.world();
        host.moduleName = "demo";
        ASSERT_TRUE(PreludeModuleEntry(&host));
        // Turns a scene name into a path under the demo content, reports that path as the origin
        // and answers the file's text.
        h.world().AddSceneSource([](const std::string& name, std::string& origin) -> std::optional<std::string> {
            origin = test::SourcePath("content/demo/scenes/" + name + ".json").string();
            return ReadTextFile(origin);
        });
        UISystem::Install(h.world());
        ASSERT_TRUE(h.world().LoadScene(demo::LoginStage::kScene));
        h.Step(30);
        stage = h.world().FindObjectOfType<demo::LoginStage>();
        ASSERT_TRUE(stage);
    }

    // Renders on every call, so At shows the state of the scene at that moment and two samples
    // cost two renders.
    const Image& Frame() { return UISystem::Find(h.world())->Render(); }
    Color At(int x, int y) { return UnpackColor(Frame().Pixel(x, y)); }
    // Saves the frame only when PRELUDE_BINARY_DIR is set; otherwise it does nothing and the test
    // goes on.
    void Keep(const std::string& name) {
        if (const char* binary = std::getenv("PRELUDE_BINARY_DIR")) {
            std::filesystem::create_directories(std::filesystem::path(binary) / "stage-screenshots");
            EXPECT_TRUE(WritePng(std::filesystem::path(binary) / "stage-screenshots" / (name + ".png"), Frame()));
        }
    }
};

// On the 1280 × 720 screen the moon stands at pixels (1110, 145), radius 55.
TEST_F(LoginStageTest, ACameraWithBloomDrawsTheSkyUnderTheUIAndTheMoonGlows) {
    Keep("login-stage");
    auto* camera = stage->sceneObject()->GetComponent<Camera>();
    ASSERT_TRUE(camera);
    auto* bloom = stage->sceneObject()->GetComponent<BloomEffect>();
    ASSERT_TRUE(bloom);
    EXPECT_FALSE(stage->background->enabled()) << "the UI's backdrop steps aside for the stage";
    EXPECT_GT(At(1110, 145).b, 0.97f);
    // The halo sample is 70 pixels from the moon's centre, 15 beyond its rim of radius 55; the sky
    // sample is about 209 pixels away. Both are copied as values before the bloom is switched off,
    // to compare with the same pixels afterwards.
    const Color halo = At(1110 + 70, 145), sky = At(1250, 300);
    bloom->set_enabled(false);
    EXPECT_GT(halo.r, At(1110 + 70, 145).r + 0.03f) << "the moon glows beyond its rim";
    EXPECT_NEAR(sky.b, At(1250, 300).b, 2 / 255.0f) << "far from it the sky is as it was";
}

TEST_F(LoginStageTest, TheStageColoursTintTheSky) {
    const Color before = At(1250, 300);
    // The first colour halves each colour channel of the sky: a blue of 0.8 must come out as 0.4,
    // give or take two steps of 255.
    TStageColor::ControlToken night{{0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}};
    TStageColor::current().RegisterToken(&night);
    const Color after = At(1250, 300);
    EXPECT_NEAR(after.b, before.b * 0.5f, 2 / 255.0f);
    EXPECT_NEAR(after.r, before.r * 0.5f, 2 / 255.0f);
}

TEST_F(LoginStageTest, TheSparksAreDrawnRightAboveTheLoginButtonAndBelowItsCaption) {
    SceneObject* sparks = h.world().FindObject("UI Root/LoginPanel/Sparks");
    ASSERT_TRUE(sparks);
    EXPECT_GT(sparks->GetComponent<ParticleRenderer>()->particleCount(), 0);
    const DrawList list = DrawList::Build(h.world());
    std::vector<std::string> order;
    for (const DrawItem& item : list.items())
        order.push_back((item.widget ? static_cast<Component*>(item.widget) : item.renderer)->sceneObject()->name());
    // Index of a name in draw order, or order.size() when it is absent. Missing sparks would thus
    // fail the comparison with the caption, as no index is greater.
    auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_EQ(at("Sparks"), at("LoginButton") + 1);
    EXPECT_LT(at("Sparks"), at("Caption"));
}

TEST_F(LoginStageTest, AStillStageIsNotDrawnAgain) {
    auto* camera = stage->sceneObject()->GetComponent<Camera>();
    // Drawn once before the version is read, so that only a redraw caused by the five idle steps
    // or the second render could change it.
    Frame();
    const auto version = camera->outputVersion();
    h.Step(5);
    Frame();
    EXPECT_EQ(camera->outputVersion(), version);
    // Temporary render textures must all have been given back once the frame is done.
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
}

}  // namespace
