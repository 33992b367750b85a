/*
 * Drives TUI_Main's dialog stack through real dialogs built from JSON templates and checks the
 * objects, depths and callbacks it leaves behind. Opening a dialog measures the depths already in
 * use, puts the dialog into a new container under the UI root and lifts its widgets and panels by
 * the measured amounts. The stack's first node is a base with no dialog of its own, and a node's
 * nextChildRoot is the container of the dialog above it. Closing is spread over frames when a hide
 * animation runs, so several tests step the harness before they look at what is left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/Document.h"
#include "framework/ui/TUI_Main.h"
#include "framework/ui/UIDialog_Main.h"
#include "framework/ui/UiRegistration.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// A dialog whose own panel is at depth 5: widgets 1 on the root, 4 below it.
const char* kPanelled = R"({"name": "P", "components": [
    {"type": "UIPanel", "depth": 5}, {"type": "UIWidget", "depth": 1}, {"type": "UIDialog_Main"}],
  "children": [{"name": "Body", "components": [{"type": "UIWidget", "depth": 4}]}]})";

// A dialog without a panel of its own, with a nested panel at depth 2 holding a widget at 1.
const char* kPlain = R"({"name": "Q", "components": [{"type": "UIWidget", "depth": 0}, {"type": "UIDialog_Main"}],
  "children": [{"name": "Inner", "components": [{"type": "UIPanel", "depth": 2}],
                "children": [{"name": "Label", "components": [{"type": "UIWidget", "depth": 1}]}]}]})";

// The same, opening and closing with the default zoom.
const char* kAnimated = R"({"name": "A", "components": [
    {"type": "UIWidget", "depth": 0, "width": 400, "height": 300},
    {"type": "UIDialog_Main", "animController": {"ref": "A", "component": "UIAnimController"}},
    {"type": "UIAnimController", "tweenTarget": {"ref": "A"}}],
  "children": [{"name": "Body", "components": [{"type": "UIWidget", "depth": 3}]}]})";

// Zooming its body only: the body is what the hide animation drives.
const char* kAnimatedBody = R"({"name": "B", "components": [
    {"type": "UIWidget", "depth": 0, "width": 400, "height": 300},
    {"type": "UIDialog_Main", "animController": {"ref": "B", "component": "UIAnimController"}},
    {"type": "UIAnimController", "tweenTarget": {"ref": "B/Body"}}],
  "children": [{"name": "Body", "components": [{"type": "UIWidget", "depth": 3}]}]})";

// GoogleTest builds a new fixture for each test, so each one starts with its own harness, UI root
// and three root widgets. The world owns the objects; the raw pointers held here go stale once
// their object is destroyed.
struct Stack : ::testing::Test {
    Harness h;
    SceneObject* uiRoot = nullptr;

    // The component types named in the templates have to be registered before one is instantiated,
    // so that call comes first.
    Stack() {
        RegisterUiComponents();
        uiRoot = h.world().CreateObject("UI Root");
        // A layer other than the default, so that a container taking over its parent's layer can
        // be told from one that does not.
        uiRoot->set_layer(5);
        uiRoot->AddComponent<UIRoot>();
        uiRoot->AddComponent<UIPanel>();
        // The highest widget that counts when the first dialog is measured, which is where the 12
        // in the expected container names comes from.
        Widget(uiRoot, "Background", 12);
        // Overlays far above everything, which must not lift the dialogs.
        Widget(uiRoot, "fps", 5000);
        Widget(uiRoot, "PopupMessage", 5000);
    }

    UIWidget* Widget(SceneObject* parent, const std::string& name, int depth) {
        auto* widget = h.world().CreateObject(name, parent)->AddComponent<UIWidget>();
        widget->set_depth(depth);
        return widget;
    }

    // Builds the dialog without InitDialog, so it is not on the stack yet and a test can still
    // change its object, or keep it as a dialog the stack does not know.
    UIDialog_Main* Make(const char* text) {
        auto tmpl = Template::FromText(text, "dialog.json").value();
        SceneObject* object = tmpl->Instantiate();
        return object->GetComponent<UIDialog_Main>();
    }
    // InitDialog is what pushes the dialog, so the container and the lifted depths exist as soon
    // as this returns.
    UIDialog_Main* Open(const char* text) {
        UIDialog_Main* dialog = Make(text);
        dialog->InitDialog();
        return dialog;
    }
    // The path must lead to an object that has a widget, since neither lookup is checked before it
    // is used.
    static int Depth(SceneObject* root, const std::string& path) { return root->Find(path)->GetComponent<UIWidget>()->depth(); }
    static int PanelDepth(SceneObject* root, const std::string& path) { return root->Find(path)->GetComponent<UIPanel>()->depth(); }
    // The hook keeps a reference to the counter, so the counter must live until the dialog has
    // been closed. Counting instead of setting a flag also reveals a hook that runs twice.
    int CountHook(UIDialog_Main* dialog, int& counter) {
        dialog->onClose.emplace_back([&counter] { ++counter; });
        return counter;
    }
};

}  // namespace

// The root panel sits at depth 0 and its highest counted widget at 12. The widgets at 1 and 4
// therefore become 1 + 12 = 13 and 4 + 12 = 16, while the dialog's panel stays at 5 + 0 = 5.
TEST_F(Stack, FirstPushLiftsWidgetsAboveTheRootAndLeavesPanelsAsAuthored) {
    UIDialog_Main* dialog = Make(kPanelled);
    SceneObject* object = dialog->sceneObject();
    // Position and scale are set away from their defaults so that the reset done by the push shows
    // up in the checks below.
    object->set_localPosition({50, 20, 1});
    object->set_localScale({2, 2, 2});
    dialog->InitDialog();

    // The base node and the node of this dialog.
    ASSERT_EQ(TUI_Main::dialogs.size(), 2u);
    SceneObject* container = object->parent();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->name(), "Dialog[1] PanelDepth[0] WidgetDepth[12]");
    EXPECT_EQ(container->parent(), uiRoot);
    EXPECT_EQ(container->layer(), 5);
    EXPECT_EQ(container->GetComponent<UIPanel>(), nullptr) << "no panel when the measured panel depth is 0";
    // The container is recorded on the node below the dialog, here the base, and not on the
    // dialog's own node.
    EXPECT_EQ(TUI_Main::dialogs.front()->nextChildRoot.Get(), container);

    EXPECT_EQ(PanelDepth(object, ""), 5);
    EXPECT_EQ(Depth(object, ""), 13);
    EXPECT_EQ(Depth(object, "Body"), 16);
    EXPECT_EQ(object->localPosition(), (Vec3{0, 0, 0}));
    EXPECT_EQ(object->localScale(), Vec3::One());
    EXPECT_NE(h.world().FindObject("(singleton) TUI_Main"), nullptr) << "the stack's component is made on first use";
}

// The panel at 5 in the lower dialog gives the next container 5 + 100 = 105, and its highest
// widget, lifted to 16, becomes the new widget base. The panel is what keeps the upper dialog in
// front, so widget depths only need to go on from 16.
TEST_F(Stack, ADialogWithAPanelGivesTheNextOneAPanelAHundredAbove) {
    UIDialog_Main* below = Open(kPanelled);
    UIDialog_Main* above = Open(kPlain);
    SceneObject* object = above->sceneObject();

    SceneObject* container = object->parent();
    EXPECT_EQ(container->name(), "Dialog[2] PanelDepth[105] WidgetDepth[16]");
    // Containers lie side by side under the UI root and are not nested, so destroying one does not
    // take the dialogs above it along.
    EXPECT_EQ(container->parent(), below->sceneObject()->parent()) << "a sibling of the dialog below";
    auto* panel = container->GetComponent<UIPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->depth(), 105);
    EXPECT_EQ(panel->renderQueue, UIPanel::RenderQueue::StartAt);
    // The render queue follows the panel depth: 3000 + 105.
    EXPECT_EQ(panel->startingRenderQueue, 3105);

    // Nested panels are lifted by the container's panel depth, 2 + 105 = 107, and widgets by the
    // measured widget depth, 0 + 16 = 16 and 1 + 16 = 17.
    EXPECT_EQ(PanelDepth(object, "Inner"), 107);
    EXPECT_EQ(Depth(object, ""), 16);
    EXPECT_EQ(Depth(object, "Inner/Label"), 17);

    // The nested panel of the dialog below (now 107) lifts the third one's container further.
    UIDialog_Main* third = Open(kPlain);
    // 107 + 100 = 207 for the panel and the label's 17 for the widgets: the measurement looks at
    // the topmost dialog with everything nested in it.
    EXPECT_EQ(third->sceneObject()->parent()->name(), "Dialog[3] PanelDepth[207] WidgetDepth[17]");
}

// The second dialog opens after the subscription has been removed, so only the first may be in the
// list.
TEST_F(Stack, PushEventReachesEachSubscriberUntilItIsRemoved) {
    std::vector<UIDialog_Main*> heard;
    auto token = TUI_Main::onPushDialog().Add([&](UIDialog_Main* d) { heard.push_back(d); });
    UIDialog_Main* first = Open(kPlain);
    EXPECT_TRUE(TUI_Main::onPushDialog().Remove(token));
    Open(kPlain);
    EXPECT_EQ(heard, std::vector<UIDialog_Main*>{first});
}

// Pushing null and popping an empty stack must not even create the base node. Without a UI root
// the dialog stays where it was, with its authored depth, and an error is logged.
TEST_F(Stack, MissingDialogsEmptyPopsAndAMissingUiRootLeaveEverythingAsItWas) {
    TUI_Main::PushDialog(nullptr);
    TUI_Main::PopDialog();
    EXPECT_TRUE(TUI_Main::dialogs.empty());

    h.world().DestroyImmediate(uiRoot);
    UIDialog_Main* dialog = Make(kPlain);
    dialog->InitDialog();
    EXPECT_TRUE(TUI_Main::dialogs.empty());
    EXPECT_EQ(dialog->sceneObject()->parent(), nullptr);
    EXPECT_EQ(Depth(dialog->sceneObject(), ""), 0);
    EXPECT_TRUE(Log::Contains("TUI_Main: there is no UI root to open a dialog under", LogLevel::Error));
}

// The lower dialog lies in the base node's container, and its own node holds the container of the
// dialog above. After both pops the upper container is gone, while the lower dialog is still alive
// and waits for its own Close.
TEST_F(Stack, PopTakesTheTopContainerButLeavesTheDialogToItsOwnClose) {
    UIDialog_Main* below = Open(kPlain);
    Open(kPlain);
    Ref<SceneObject> belowsContainer = TUI_Main::dialogs[1]->nextChildRoot;
    TUI_Main::PopDialog();
    TUI_Main::PopDialog();
    // The container is looked at only after a frame has passed, since the pop need not destroy it
    // on the spot.
    h.Step();
    EXPECT_FALSE(belowsContainer);
    EXPECT_TRUE(below->IsAlive());
    EXPECT_EQ(TUI_Main::dialogs.size(), 1u);
}

// Close takes the node off the stack at once, but the object lives on until the hide animation
// ends. IsEmpty therefore has to look into the base container as well as count nodes.
TEST_F(Stack, EmptyOnceTheLastDialogHasFinishedItsHideAnimation) {
    EXPECT_TRUE(TUI_Main::IsEmpty());
    UIDialog_Main* dialog = Open(kAnimated);
    EXPECT_FALSE(TUI_Main::IsEmpty());
    h.Step(15);
    // A Ref turns false when its object is destroyed, so it can be tested after the raw dialog
    // pointer has become invalid.
    Ref<SceneObject> object = dialog->sceneObject();
    dialog->Close();
    EXPECT_EQ(TUI_Main::dialogs.size(), 1u) << "only the base node is left";
    EXPECT_FALSE(TUI_Main::IsEmpty()) << "the dialog is still hiding in the base container";
    EXPECT_TRUE(h.RunUntil([&] { return !object; }, 30));
    EXPECT_TRUE(TUI_Main::IsEmpty());
    EXPECT_EQ(TUI_Main::dialogs.size(), 1u);
}

// The close callback and the destruction of the dialog normally follow the end of the hide. Each
// row removes something that animation depends on, and the dialog must still be finalised exactly
// once instead of being left half closed.
TEST_F(Stack, AHideCutShortByItsTargetsDeathStillFinalisesTheDialog) {
    struct Row {
        const char* name;
        const char* dialog;
        bool closeFirst;
        std::function<void(Stack&, UIDialog_Main*)> interrupt;
        bool emptyAfter;
    };
    // Only the first row leaves the stack filled, because the dialog that interrupts the hide is
    // itself open. The body row uses the template that zooms its child, so the animated object
    // dies while the dialog's own object is still there.
    const Row rows[] = {
        {"another dialog opens and replaces the container", kAnimated, true,
         [](Stack& t, UIDialog_Main*) { t.Open(kAnimated); }, false},
        {"the stack is cleared", kAnimated, true, [](Stack&, UIDialog_Main*) { TUI_Main::ClearAllDialog(); }, true},
        {"the stack is cleared while the dialog is open", kAnimated, false,
         [](Stack&, UIDialog_Main*) { TUI_Main::ClearAllDialog(); }, true},
        {"the animated body is destroyed", kAnimatedBody, true,
         [](Stack& t, UIDialog_Main* d) { t.h.world().Destroy(d->sceneObject()->Find("Body")); }, true},
        {"the dialog's object is destroyed", kAnimated, true,
         [](Stack& t, UIDialog_Main* d) { t.h.world().Destroy(d->sceneObject()); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UIDialog_Main* dialog = Open(row.dialog);
        h.Step(15);
        int finalised = 0;
        // A count shows both failures: 0 if the interrupted hide never finalises, 2 if the
        // interruption and the animation both do.
        dialog->SetTweenCloseCallback([&] { ++finalised; });
        Ref<SceneObject> object = dialog->sceneObject();
        if (row.closeFirst) dialog->Close();
        h.Step(3);  // a quarter into the 0.2 s hide
        // Nothing may have been finalised yet, or the interruption would come too late to test
        // anything.
        EXPECT_EQ(finalised, 0);
        row.interrupt(*this, dialog);
        h.Step(30);
        EXPECT_EQ(finalised, 1);
        EXPECT_FALSE(object);
        EXPECT_EQ(TUI_Main::IsEmpty(), row.emptyAfter);
        // Clears what the row left open, so the next row's dialog is again the first on the stack.
        TUI_Main::ClearAllDialog();
        h.Step();
    }
}

// The leaving dialog's body stands at 3 + 12 = 15 when the new one opens. Counting it would give a
// widget base of 15; the expected base is still the background's 12, so the new body also ends at
// 15.
TEST_F(Stack, ADialogOpenedAsTheLastOneClosesIsMeasuredWithoutIt) {
    UIDialog_Main* leaving = Open(kAnimated);
    h.Step(15);
    leaving->Close();
    UIDialog_Main* next = Open(kAnimated);
    EXPECT_EQ(next->sceneObject()->parent()->name(), "Dialog[1] PanelDepth[0] WidgetDepth[12]");
    EXPECT_EQ(Depth(next->sceneObject(), "Body"), 15);
    // Twenty frames outlast the 0.2 s hide, which is 12 frames, so the end of the old dialog has
    // had its chance to take the new one along.
    h.Step(20);
    EXPECT_TRUE(next->IsAlive());
    EXPECT_FALSE(TUI_Main::IsEmpty());
}

// Three dialogs make four nodes with the base. Keeping the top leaves all 4, keeping the bottom
// leaves the base and one dialog, and a dialog that is not on the stack clears everything
// including the base, leaving 0.
TEST_F(Stack, ClearTopDialogRemovesOnlyWhatLiesAboveTheGivenDialog) {
    struct Row {
        const char* name;
        int keep;  // index of the dialog given, -1 for one that is not on the stack
        std::size_t nodesLeft;
        int closedAbove;
    };
    const Row rows[] = {{"the top", 2, 4, 0}, {"the bottom", 0, 2, 2}, {"not on the stack", -1, 0, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int hooks[3] = {0, 0, 0};
        std::vector<Ref<SceneObject>> objects;
        std::vector<UIDialog_Main*> dialogs;
        for (int i = 0; i < 3; ++i) {
            dialogs.push_back(Open(kPlain));
            CountHook(dialogs.back(), hooks[i]);
            objects.emplace_back(dialogs.back()->sceneObject());
        }
        // Made but never opened, so the stack does not know it. For the same reason ClearAllDialog
        // cannot remove it, and it is destroyed by hand at the end of the row.
        UIDialog_Main* stranger = Make(kPlain);
        TUI_Main::ClearTopDialog(row.keep < 0 ? stranger : dialogs[row.keep]);

        EXPECT_EQ(TUI_Main::dialogs.size(), row.nodesLeft);
        int closed = 0;
        for (int i = 0; i < 3; ++i) {
            // With keep at -1 this holds for each index, which matches the case of a dialog not on
            // the stack.
            bool removed = i > row.keep;
            EXPECT_EQ(bool(objects[i]), !removed) << "dialog " << i << " is destroyed at once when removed";
            EXPECT_EQ(hooks[i], removed ? 1 : 0);
            closed += removed;
        }
        EXPECT_EQ(closed, row.closedAbove);
        EXPECT_TRUE(uiRoot->IsAlive());
        // Dialogs the row has kept still hold hooks that refer to this row's counters, so they
        // have to be closed before the counters go out of scope.
        TUI_Main::ClearAllDialog();
        h.world().DestroyImmediate(stranger->sceneObject());
        h.Step();
    }
}

// The middle dialog's object is destroyed directly, without Close. Clearing must get past it and
// still close the dialogs below and above, each once and without waiting for their hide
// animations.
TEST_F(Stack, ClearAllForceClosesEveryDialogOnceAndSkipsOnesAlreadyGone) {
    int hooks[2] = {0, 0};
    UIDialog_Main* first = Open(kAnimated);
    UIDialog_Main* gone = Open(kPlain);
    UIDialog_Main* last = Open(kAnimated);
    CountHook(first, hooks[0]);
    CountHook(last, hooks[1]);
    Ref<SceneObject> firstObject = first->sceneObject(), lastObject = last->sceneObject();
    h.world().DestroyImmediate(gone->sceneObject());

    TUI_Main::ClearAllDialog();
    EXPECT_TRUE(TUI_Main::dialogs.empty());
    EXPECT_FALSE(firstObject);
    EXPECT_FALSE(lastObject);
    EXPECT_EQ(hooks[0], 1);
    EXPECT_EQ(hooks[1], 1);
    EXPECT_TRUE(uiRoot->IsAlive());
    // Background, fps and PopupMessage. A fourth child would be a container left behind, such as
    // the one of the base node.
    EXPECT_EQ(uiRoot->children().size(), 3u) << "only the root's own widgets are left";
    h.Step(20);
    EXPECT_TRUE(TUI_Main::IsEmpty());
}
