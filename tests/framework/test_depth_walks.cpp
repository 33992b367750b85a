/*
 * Checks the walks over an object tree that raise or measure panel and widget depths, and the
 * wide-screen test that decides how the UI root fits the screen. The tests build small trees by
 * hand, and because the walks visit children in order, the order in which nodes are created is
 * part of each case. Panels split the tree: a widget is counted under a panel, so its depth
 * matters only relative to that panel's. The last test loads a real scene to see the wide-screen
 * result applied.
 */
#include <gtest/gtest.h>

#include "framework/Registration.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/ui/TUIHelperMain.h"
#include "framework/ui/TUI_Main.h"
#include "framework/ui/UiRegistration.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

struct Walks : ::testing::Test {
    Harness h;
    Walks() { RegisterUiComponents(); }

    SceneObject* Node(const std::string& name, SceneObject* parent = nullptr) { return h.world().CreateObject(name, parent); }
    // Makes a new child of parent to hold the widget, whereas Panel adds its component to the
    // object it is given. Widget(root, 5) after Panel(root, 4) therefore puts the widget on a node
    // below the panel.
    UIWidget* Widget(SceneObject* parent, int depth, const std::string& name = "w") {
        auto* widget = Node(name, parent)->AddComponent<UIWidget>();
        widget->set_depth(depth);
        return widget;
    }
    UIPanel* Panel(SceneObject* object, int depth) {
        auto* panel = object->AddComponent<UIPanel>();
        panel->set_depth(depth);
        return panel;
    }
};

}  // namespace

// Panels and widgets have separate amounts, and an amount of zero or less changes nothing. With 5
// and 7, the panels go from 10 and 20 to 15 and 25, and the widgets from 1 and 3 to 8 and 10. With
// -4 they stay as they were.
TEST_F(Walks, AddDepthRaisesOnlyPositiveAmountsThroughTheWholeHierarchy) {
    struct Row {
        int addPanel, addWidget;
        int rootPanel, rootWidget, innerPanel, hiddenWidget;
    };
    const Row rows[] = {
        {5, 7, 15, 8, 25, 10},
        {0, 7, 10, 8, 20, 10},
        {5, 0, 15, 1, 25, 3},
        {-4, -4, 10, 1, 20, 3},
    };
    for (const Row& row : rows) {
        for (bool throughLauncher : {false, true}) {
            SceneObject* root = Node("root");
            UIPanel* rootPanel = Panel(root, 10);
            auto* rootWidget = root->AddComponent<UIWidget>();
            rootWidget->set_depth(1);
            SceneObject* inner = Node("inner", root);
            UIPanel* innerPanel = Panel(inner, 20);
            UIWidget* hidden = Widget(inner, 3);
            hidden->sceneObject()->SetActive(false);

            // The launcher has its own version of this walk. The two are called with opposite last
            // arguments and must still give the same depths.
            if (throughLauncher) ScenePreLoading::AddDepth(root, row.addPanel, row.addWidget, true);
            else TUIHelperMain::AddDepth(root, row.addPanel, row.addWidget, false);

            SCOPED_TRACE(::testing::Message() << row.addPanel << "/" << row.addWidget << (throughLauncher ? " launcher" : ""));
            EXPECT_EQ(rootPanel->depth(), row.rootPanel);
            EXPECT_EQ(rootWidget->depth(), row.rootWidget);
            EXPECT_EQ(innerPanel->depth(), row.innerPanel);
            EXPECT_EQ(hidden->depth(), row.hiddenWidget) << "inactive objects are raised too";
            h.world().DestroyImmediate(root);
        }
    }
}

// The search goes upwards and stops at the first panel: leaf passes middle and finds 7 on top,
// while own answers with its own 3 although a higher panel lies above. With no panel on the way,
// or a null object, the answer is 0.
TEST_F(Walks, PanelDepthIsTheNearestPanelAtOrAbove) {
    SceneObject* top = Node("top");
    Panel(top, 7);
    SceneObject* middle = Node("middle", top);
    SceneObject* leaf = Node("leaf", middle);
    SceneObject* own = Node("own", middle);
    Panel(own, 3);
    EXPECT_EQ(TUI_Main::GetPanelDepth(leaf), 7);
    EXPECT_EQ(TUI_Main::GetPanelDepth(own), 3);
    EXPECT_EQ(TUI_Main::GetPanelDepth(Node("loose")), 0);
    EXPECT_EQ(TUI_Main::GetPanelDepth(nullptr), 0);
}

TEST_F(Walks, BaseWidgetDepthCountsOnlyWidgetsOfTheObjectsPanel) {
    SceneObject* root = Node("root");
    Panel(root, 4);
    Widget(root, 5);
    SceneObject* nested = Node("nested", root);
    Panel(nested, 9);
    Widget(nested, 50);
    // Visited after the nested panel's subtree: the walk still counts it under depth 9, so it
    // does not count for the root's panel.
    Widget(root, 30, "late");
    // Only the widget at 5 counts, and the result is one above it, the next free depth. The 50
    // belongs to the nested panel, and the 30 is passed over because of its place in the order.
    EXPECT_EQ(TUI_Main::GetBaseWidgetDepth(root), 6);

    SceneObject* rising = Node("rising");
    Panel(rising, 0);
    Widget(rising, 12);
    Widget(rising, 5);
    Widget(rising, 20);
    // Takes the maximum, 20, plus one; the 5 between 12 and 20 does not pull it down.
    EXPECT_EQ(TUI_Main::GetBaseWidgetDepth(rising), 21);
}

// The walk moves from panel 2 to panel 8 and drops the 40 counted so far; panel 1 is lower, so its
// 900 is ignored. The overlays are skipped by object name, or their 5000 would win both results.
TEST_F(Walks, TargetMaxDepthFollowsTheHighestPanelAndSkipsOverlays) {
    SceneObject* root = Node("root");
    Panel(root, 2);
    Widget(root, 40);
    SceneObject* high = Node("high", root);
    Panel(high, 8);
    Widget(high, 6);
    SceneObject* low = Node("low", root);
    Panel(low, 1);
    Widget(low, 900);
    for (const char* overlay : {"fps", "internet_panel", "UIWaitingMessage", "PopupMessage", "cutscene_dialog", "dialog_party_match"}) {
        SceneObject* o = Node(overlay, root);
        Panel(o, 5000);
        Widget(o, 5000);
    }
    int panel = 0, widget = 0;
    TUI_Main::GetTargetMaxDepth(root, panel, widget, -1);
    EXPECT_EQ(panel, 8);
    EXPECT_EQ(widget, 6) << "a higher panel starts the widget count again; lower panels do not count";

    // Without a panel of its own the target starts from the panel above it.
    SceneObject* under = Node("under", high);
    Widget(under, 3);
    // Both results are passed by reference, so they are reset before each call to keep an earlier
    // answer from passing for a new one.
    panel = widget = 0;
    TUI_Main::GetTargetMaxDepth(under, panel, widget, -1);
    EXPECT_EQ(panel, 8);
    // One above the widget's 3, whereas the case before gave the widget's own depth, 6.
    EXPECT_EQ(widget, 4);

    panel = widget = 0;
    TUI_Main::GetTargetMaxDepth(nullptr, panel, widget, -1);
    EXPECT_EQ(panel, 0);
    EXPECT_EQ(widget, 0);
}

// The first two rows bracket the threshold, which lies between 2.166 and 2.17. The other two are
// common screens: 1280x720 is about 1.78 and 2400x1080 about 2.22.
TEST_F(Walks, WideScreenIsARatioAboveTheThresholdInSinglePrecision) {
    struct Row {
        int width, height;
        bool wide;
    };
    for (Row row : {Row{2166, 1000, false}, Row{2170, 1000, true}, Row{1280, 720, false}, Row{2400, 1080, true}}) {
        h.world().screen().width = row.width;
        h.world().screen().height = row.height;
        EXPECT_EQ(TUIHelperMain::IsWideScreen(), row.wide) << row.width << "x" << row.height;
    }
}

// The scene starts out fitting its width. At 2400x1080 the launcher must flip both flags, and at
// 1920x1080, about 1.78, it must leave both alone.
TEST(LauncherCreation, AWideScreenSwitchesTheUiRootToFitItsHeight) {
    const char* scene = R"({"objects": [
      {"name": "Launcher", "components": [{"type": "ScenePreLoading"}]},
      {"name": "UI Root", "components": [{"type": "UIRoot", "fitWidth": true, "fitHeight": false}]}]})";
    for (bool wide : {true, false}) {
        Harness h;
        RegisterUiComponents();
        RegisterFrameworkComponents();
        h.WritePackageFile("scenes/boot.json", scene);
        // Set before LoadScene, because the launcher reads the screen size while the scene is
        // being created.
        h.world().screen().width = wide ? 2400 : 1920;
        h.world().screen().height = 1080;
        ASSERT_TRUE(h.world().LoadScene("boot"));
        auto* root = h.world().FindObject("UI Root")->GetComponent<UIRoot>();
        EXPECT_EQ(root->fitHeight, wide);
        EXPECT_EQ(root->fitWidth, !wide);
    }
}
