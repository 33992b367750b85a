// The login scene standing still allocates nothing: its stage camera finds nothing changed, the
// draw list is kept, and only the sparks above the login button are drawn again. This program
// counts every allocation of its main thread.
#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/module/ModuleAbi.h"
#include "engine/render/Camera.h"
#include "modules/demo/LoginStage.h"
#include "tests/harness/Harness.h"
#include "tests/modules/demo/DemoModuleHost.h"
#include "tests/support/AllocationCounter.h"
#include "toolkit/UISystem.h"

using namespace prelude;
using prelude::test::allocationCount;

TEST(LoginStillFrames, AHundredFramesDrawnAllocateNothing) {
    test::HarnessOptions options;
    options.packagePath = test::SourcePath("content/demo/package");
    test::Harness h(options);
    ASSERT_TRUE(test::EnterLoginScene(h.world()));
    UISystem& ui = UISystem::Install(h.world());
    ASSERT_TRUE(h.world().LoadScene(demo::LoginStage::kScene));
    auto frame = [&] {
        h.Step();
        ui.Render();
    };
    for (int i = 0; i < 120; ++i) frame();  // every buffer reaches its size
    auto* camera = h.world().FindObjectOfType<demo::LoginStage>()->sceneObject()->GetComponent<Camera>();
    ASSERT_TRUE(camera);
    const auto pictures = camera->outputVersion();

    const long before = allocationCount.load();
    for (int i = 0; i < 100; ++i) frame();
    EXPECT_EQ(allocationCount.load() - before, 0);
    EXPECT_EQ(camera->outputVersion(), pictures) << "the still stage is not drawn again";
}
