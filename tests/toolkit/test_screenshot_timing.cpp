#include <gtest/gtest.h>

#include "engine/image/Png.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/widgets/UISprite.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::UITestScene;

namespace {

struct Host : Component {};

// A page shown the way a splash shows its panels: switched on by a task at the end of a frame,
// with a screenshot asked for at once.
FrameTask ShowAtEndOfFrame(SceneObject* page, UISystem* ui) {
    co_await WaitForEndOfFrame{};
    page->SetActive(true);
    ui->CaptureNextFrame("page");
}

}  // namespace

// On a screen wider than the design, a backdrop anchored to the root's edges spans the whole width
// only once its anchors have been applied, in the frame after it was switched on. The screenshot
// must show that frame, the one the player sees, not the half-laid-out state between the two.
TEST(ScreenshotTiming, APageSwitchedOnAtTheEndOfAFrameIsCapturedLaidOut) {
    struct Case {
        int width, height;
    };
    for (Case c : {Case{2400, 1080}, Case{1024, 768}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Harness h;
        UITestScene ui(h.world(), c.width, c.height);
        ui.root->fitWidth = c.width * 720 < c.height * 1280;  // fits the design the way the boot scene does
        ui.root->fitHeight = !ui.root->fitWidth;
        SceneObject* page = h.world().CreateObject("Page", ui.root->sceneObject());
        auto* backdrop = ui.Add<UISprite>("Backdrop", page);
        backdrop->SetDimensions(1280, 720);
        backdrop->set_color({0, 1, 1, 1});
        // As a document sets them: applied when the backdrop first runs.
        SceneObject* r = ui.root->sceneObject();
        backdrop->leftAnchor.Set(r, 0, 0);
        backdrop->bottomAnchor.Set(r, 0, 0);
        backdrop->rightAnchor.Set(r, 1, 0);
        backdrop->topAnchor.Set(r, 1, 0);
        page->SetActive(false);
        h.Step();

        UISystem* system = UISystem::Find(h.world());
        system->RecordScreenshots(h.temp() / "shots");
        h.world().CreateObject("Host")->AddComponent<Host>()->StartTask(ShowAtEndOfFrame(page, system));
        h.Step(3);

        auto shot = ReadPng(h.temp() / "shots" / "0001-page.png");
        ASSERT_TRUE(shot);
        // Every edge of the screen shows the backdrop: no bars where the design size ends.
        for (auto [x, y] : {std::pair{0, c.height / 2}, {c.width - 1, c.height / 2}, {c.width / 2, 0}, {c.width / 2, c.height - 1}})
            EXPECT_EQ(shot->Pixel(x, y), 0x00ffffffu) << "at " << x << "," << y;
    }
}
