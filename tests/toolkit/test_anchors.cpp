#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Document.h"
#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::UITestScene;

TEST(Anchors, StretchingOverTheRootFollowsTheScreenAndItsFit) {
    struct Row {
        int w, h;
        bool fitWidth, fitHeight;
        int activeWidth, activeHeight;
    } rows[] = {
        {1280, 720, false, true, 1280, 720},
        {2400, 1080, false, true, 1600, 720},  // a wide phone fitted by height gains width
        {2400, 1080, true, false, 1280, 576},  // fitted by width it loses height
        {2400, 1080, true, true, 1600, 720},   // both: whatever keeps it all visible
        {1024, 768, true, true, 1280, 960},
    };
    for (auto& row : rows) {
        Harness h;
        UITestScene ui(h.world(), row.w, row.h);
        ui.root->fitWidth = row.fitWidth;
        ui.root->fitHeight = row.fitHeight;
        auto* dim = ui.Add("Dimmed", nullptr, 0, {37, -12, 0});
        dim->SetAnchor(ui.root->sceneObject());
        EXPECT_EQ(dim->width(), row.activeWidth) << row.w << "x" << row.h;
        EXPECT_EQ(dim->height(), row.activeHeight) << row.w << "x" << row.h;
        EXPECT_EQ(dim->sceneObject()->localPosition(), (Vec3{0, 0, 0}));
        // The screen changes (a rotation, a resized window): anchors follow on the next frame.
        h.world().screen().width = row.w * 2;
        h.Step();
        EXPECT_NEAR(dim->width(), ui.root->activeWidth(), 0.5f);
    }
}

TEST(Anchors, EdgesAreRelativePointsPlusWholeUnitOffsets) {
    Harness h;
    UITestScene ui(h.world());
    auto* base = ui.Add("Base", nullptr, 0, {50, 20, 0});
    base->SetDimensions(201, 80);
    auto* button = ui.Add("Button");
    button->SetDimensions(10, 30);
    // Centring a button on a 201-unit target: half its width truncated toward zero each way.
    int half = int(base->width() * 0.5f);
    ASSERT_EQ(half, 100);
    button->leftAnchor.Set(base->sceneObject(), 0.5f, -half);
    button->rightAnchor.Set(base->sceneObject(), 0.5f, half);
    button->UpdateAnchors();
    EXPECT_EQ(button->width(), 200);
    EXPECT_EQ(button->height(), 30) << "edges without anchors keep their place";
    EXPECT_FLOAT_EQ(button->sceneObject()->localPosition().x, 50);

    // A top-left pivot sits on the target's top-left corner; the offsets move the edges inward.
    auto* inset = ui.Add("Inset");
    inset->set_pivot(Pivot::TopLeft);
    inset->SetAnchor(base->sceneObject(), 0, 10, 0, 10, 1, -10, 1, -10);
    EXPECT_EQ(inset->width(), 181);
    EXPECT_EQ(inset->height(), 60);
    EXPECT_FLOAT_EQ(inset->sceneObject()->localPosition().x, 50 - 100.5f + 10);
    EXPECT_FLOAT_EQ(inset->sceneObject()->localPosition().y, 20 + 40 - 10);
}

TEST(Anchors, ChainsSettleInOneFrameAndFollowMovingTargets) {
    Harness h;
    UITestScene ui(h.world());
    // Created before the widget it anchors to, so it is updated first unless targets go first.
    auto* inner = ui.Add("Inner");
    auto* outer = ui.Add("Outer");
    outer->SetDimensions(300, 100);
    inner->SetAnchor(outer->sceneObject(), 0, 5, 0, 5, 1, -5, 1, -5);
    outer->SetAnchor(ui.root->sceneObject(), 0, 0, 0, 0, 0, 300, 0, 100);
    h.Step();
    EXPECT_EQ(inner->width(), 290);
    EXPECT_FLOAT_EQ(inner->sceneObject()->localPosition().x, -640 + 150);

    outer->rightAnchor.absolute = 500;
    h.Step();
    EXPECT_EQ(outer->width(), 500);
    EXPECT_EQ(inner->width(), 490);
}

TEST(Anchors, AParentScaledToNothingKeepsTheLastLayout) {
    Harness h;
    UITestScene ui(h.world());
    auto* dialog = ui.Add("Dialog");
    auto* dim = ui.Add("Dimmed", dialog->sceneObject());
    dim->SetAnchor(ui.root->sceneObject());
    dialog->sceneObject()->set_localScale({0, 0, 0});
    h.Step();
    EXPECT_EQ(dim->width(), 1280);
    EXPECT_FALSE(std::isnan(dim->sceneObject()->localPosition().x));
    dialog->sceneObject()->set_localScale({0.5f, 0.5f, 1});
    h.Step();
    EXPECT_EQ(dim->width(), 2560) << "in the half-size parent's units the screen is twice as wide";
}

TEST(Anchors, DocumentsAnchorByReference) {
    Harness h;
    UITestScene ui(h.world());
    auto tmpl = Template::FromText(R"({"name": "Dialog", "components": [{"type": "UIWidget", "width": 400, "height": 300}],
      "children": [{"name": "Title", "components": [{"type": "UIWidget", "height": 40,
        "leftAnchor": {"target": {"ref": "Dialog"}, "relative": 0, "absolute": 20},
        "rightAnchor": {"target": {"ref": "Dialog"}, "relative": 1, "absolute": -20}}]}]})",
                                   "dialog").value();
    SceneObject* dialog = tmpl->Instantiate(ui.root->sceneObject());
    ASSERT_NE(dialog, nullptr);
    h.Step();
    auto* title = dialog->Find("Title")->GetComponent<UIWidget>();
    EXPECT_EQ(title->width(), 360);
    EXPECT_EQ(title->leftAnchor.target.Get(), dialog);

    // A copy anchors to its own copy of the dialog, not to the original.
    SceneObject* copy = CloneObject(*dialog, ui.root->sceneObject());
    EXPECT_EQ(copy->Find("Title")->GetComponent<UIWidget>()->leftAnchor.target.Get(), copy);
}
