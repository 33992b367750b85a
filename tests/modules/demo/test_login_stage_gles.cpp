// The login scene's stage, its bloom and the sparks above it, drawn through OpenGL ES 3 (Mesa's
// software driver) and through the software raster, at the phone sizes the demo road shoots.
#include <gtest/gtest.h>

#include "engine/gles/GlesCounters.h"
#include "engine/gles/GlesStage.h"
#include "engine/render/Camera.h"
#include "framework/stage/BloomEffect.h"
#include "modules/demo/LoginStage.h"
#include "tests/engine/gles/TestContext.h"
#include "tests/harness/Harness.h"
#include "tests/support/PixelDifference.h"
#include "tests/modules/demo/DemoModuleHost.h"
#include "toolkit/UISystem.h"
#include "toolkit/render/GlesDrawTarget.h"

using namespace prelude;

namespace {

struct ScreenSize {
    int width, height;
};

// Runs each test once per screen size. The world stays the same while StageBackend, a process-wide
// setting, decides whether the stage camera draws in software or through GLES, so both paths can
// draw one moment.
class LoginStageGles : public ::testing::TestWithParam<ScreenSize> {
protected:
    test::Harness h{[] {
        test::HarnessOptions options;
        options.packagePath = test::SourcePath("content/demo/package");
        return options;
    }()};
    GlesContext& context = test::SharedGlesContext();
    std::shared_ptr<GlesStage> stage;
    Camera* camera = nullptr;
    BloomEffect* bloom = nullptr;

    void SetUp() override {
        auto made = GlesStage::Create(test::SharedContextFormats());
        ASSERT_TRUE(made) << made.error().Text();
        stage = std::move(*made);
        h.world().screen().width = GetParam().width;
        h.world().screen().height = GetParam().height;
        // This registers the scene's source but loads nothing; the scene is loaded below, once the
        // UI system is there.
        ASSERT_TRUE(test::EnterLoginScene(h.world()));
        UISystem::Install(h.world());
        ASSERT_TRUE(h.world().LoadScene(demo::LoginStage::kScene));
        // The sparks move with time, so the second world in the whole-frame test steps the same 30
        // frames.
        h.Step(30);
        auto* login = h.world().FindObjectOfType<demo::LoginStage>();
        ASSERT_TRUE(login);
        camera = login->sceneObject()->GetComponent<Camera>();
        bloom = login->sceneObject()->GetComponent<BloomEffect>();
        ASSERT_TRUE(camera && bloom);
    }
    // The backend outlives the fixture, so it is cleared here; otherwise the next test would start
    // with this test's stage.
    void TearDown() override { StageBackend::Install(nullptr); }

    // Neither this nor Gles steps the world, so their pictures differ only by the path taken. The
    // software picture is read from the camera's output, the GLES one back from its picture.
    Image Software() {
        StageBackend::Install(nullptr);
        UISystem::Find(h.world())->Render();
        return camera->output()->image();
    }
    Image Gles() {
        StageBackend::Install(stage);
        UISystem::Find(h.world())->Render();
        return camera->picture()->ReadPixels();
    }
};

TEST_P(LoginStageGles, TheStageWithItsBloomLooksTheSameThroughBothPaths) {
    for (bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "the bloom alone" : "the stage with its bloom");
        bloom->debug = debug;
        const Image software = Software(), gpu = Gles();
        ASSERT_EQ(gpu.width(), GetParam().width);
        ASSERT_EQ(gpu.height(), GetParam().height);
        const test::PixelDifference d = test::ComparePixels(software, gpu, test::kGlesTolerance);
        // The stray pixels allowed grow with the screen: 92 of the 921,600 at 1280 × 720, and 259
        // at 2400 × 1080.
        EXPECT_TRUE(test::SameToTheEye(d, software)) << d;
        EXPECT_EQ(stage->framebuffersTaken(), 0) << "the bloom's levels went back";
    }
}

TEST_P(LoginStageGles, AStillStageIssuesNoDrawCall) {
    // Draws the stage once and leaves the GLES backend installed, so the count taken next already
    // includes that first drawing. The UI has no GLES target here and adds no calls of its own.
    Gles();
    const auto calls = GlesCounters::drawCalls();
    for (int i = 0; i < 5; ++i) {
        h.Step();
        UISystem::Find(h.world())->Render();
    }
    EXPECT_EQ(GlesCounters::drawCalls(), calls) << "the sparks move, the stage does not";
}

// The whole login frame, UI and sparks over the stage, as the client shows it: all in software,
// then all through GLES with the camera's picture handed to the UI as a texture.
TEST_P(LoginStageGles, TheWholeFrameIsTheSameWhenTheUIAlsoDrawsThroughGles) {
    // No backend is installed yet, so the stage is drawn in software too. The image is copied to
    // be kept for the comparison.
    const Image software = UISystem::Find(h.world())->Render();

    // A second world, because the UI system is given its draw target when it is installed.
    test::Harness gh{[] {
        test::HarnessOptions options;
        options.packagePath = test::SourcePath("content/demo/package");
        return options;
    }()};
    gh.world().screen().width = GetParam().width;
    gh.world().screen().height = GetParam().height;
    auto made = GlesDrawTarget::Create(context);
    ASSERT_TRUE(made) << made.error().Text();
    const auto target = std::move(*made);
    auto resized = target->Resize(GetParam().width, GetParam().height);
    ASSERT_TRUE(resized) << resized.error().Text();
    // Installed before the scene loads, so that the stage never draws in software in this world.
    StageBackend::Install(stage);
    ASSERT_TRUE(test::EnterLoginScene(gh.world()));
    UISystem& ui = UISystem::Install(gh.world(), {.gles = target.get()});
    ASSERT_TRUE(gh.world().LoadScene(demo::LoginStage::kScene));
    gh.Step(30);
    const Image gpu = ui.Render();
    auto* camera = gh.world().FindObjectOfType<demo::LoginStage>()->sceneObject()->GetComponent<Camera>();
    // Had the stage fallen back to software, the pictures would still match, so the path taken is
    // checked as well.
    ASSERT_TRUE(camera->picture()) << "the stage went through GLES";
    const test::PixelDifference d = test::ComparePixels(software, gpu, test::kGlesTolerance);
    EXPECT_TRUE(test::SameToTheEye(d, software)) << d;
}

// The names come out as 1280x720 and 2400x1080; a test name may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(PhoneScreens, LoginStageGles, ::testing::Values(ScreenSize{1280, 720}, ScreenSize{2400, 1080}),
                         [](const auto& info) { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

}  // namespace
