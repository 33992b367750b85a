#include <gtest/gtest.h>

#include <string>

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

// A dialog template; `dialogFields` and `controllerFields` are spliced into the two components.
std::string DialogText(const std::string& dialogFields, const std::string& controllerFields = "", bool controller = true) {
    // Each spliced text must start with a comma, because it continues an object that already has a
    // field: the type, then a comma and "isPageDialog": true. controllerFields goes unused when
    // controller is false.
    std::string dialog = R"({"type": "UIDialog_Main")";
    if (controller) dialog += R"(, "animController": {"ref": "D", "component": "UIAnimController"})";
    dialog += dialogFields + "}";
    std::string text = R"({"name": "D", "components": [{"type": "UIWidget", "width": 400, "height": 300}, )" + dialog;
    if (controller) text += R"(, {"type": "UIAnimController", "tweenTarget": {"ref": "D"})" + controllerFields + "}";
    return text + "]}";
}

struct Dialogs : ::testing::Test {
    Harness h;
    SceneObject* uiRoot = nullptr;

    Dialogs() {
        RegisterUiComponents();
        uiRoot = h.world().CreateObject("UI Root");
        uiRoot->AddComponent<UIRoot>();
        uiRoot->AddComponent<UIPanel>();
    }
    UIDialog_Main* Make(const std::string& text) {
        SceneObject* object = Template::FromText(text, "dialog.json").value()->Instantiate();
        return object ? object->GetComponent<UIDialog_Main>() : nullptr;
    }
    UIDialog_Main* Open(const std::string& text) {
        UIDialog_Main* dialog = Make(text);
        dialog->InitDialog();
        return dialog;
    }
};

}  // namespace

TEST_F(Dialogs, CreationBindsTheRootWidgetAndCanStretchItOverTheUiRoot) {
    UIDialog_Main* fitted = Make(DialogText(R"(, "rootWidgetToFitRoot": true)"));
    UIWidget* widget = fitted->sceneObject()->GetComponent<UIWidget>();
    EXPECT_EQ(fitted->rootWidget(), widget);
    EXPECT_EQ(fitted->myObj.Get(), fitted->sceneObject());
    for (UIAnchor* edge : {&widget->leftAnchor, &widget->bottomAnchor, &widget->rightAnchor, &widget->topAnchor})
        EXPECT_EQ(edge->target.Get(), uiRoot);

    EXPECT_FALSE(Make(DialogText(""))->rootWidget()->isAnchored());
    // Without a UIWidget there is nothing to stretch: the flag is set, yet creation succeeds and
    // rootWidget stays null.
    UIDialog_Main* bare = Make(R"({"name": "D", "components": [{"type": "UIDialog_Main", "rootWidgetToFitRoot": true}]})");
    EXPECT_EQ(bare->rootWidget(), nullptr);
}

TEST_F(Dialogs, PageDialogsCountFromCreationToDestruction) {
    struct Row {
        const char* name;
        bool open;
        bool clearFlagAfterCreation;
    };
    for (Row row : {Row{"opened and closed", true, false}, Row{"never opened", false, false},
                    Row{"flag cleared while it exists", false, true}}) {
        SCOPED_TRACE(row.name);
        UIDialog_Main* page = Make(DialogText(R"(, "isPageDialog": true)", "", false));
        // An ordinary dialog in the same world must not be counted. It is left alive from row to
        // row, so the last row ends at 0 with three of them still there.
        Make(DialogText("", "", false));
        EXPECT_EQ(UIDialog_Main::pageDialogCount, 1);
        if (row.open) page->InitDialog();
        // The flag is already false when the object dies, yet the count must still drop to 0, so
        // the decrement can't depend on the flag's value at that time.
        if (row.clearFlagAfterCreation) page->isPageDialog = false;
        if (row.open) page->Close();
        else h.world().Destroy(page->sceneObject());
        EXPECT_EQ(UIDialog_Main::pageDialogCount, 1) << "destruction waits for the end of the frame";
        h.Step();
        EXPECT_EQ(UIDialog_Main::pageDialogCount, 0);
    }
}

// Mode 0 animates both ways, 1 the showing, 2 the hiding, and without a controller neither is
// animated. With mode 1 alpha goes from 0 to 1 within 15 steps, then Close finalises at once; with
// mode 2 alpha is 1 from the start and the object outlives Close until its hide ends.
TEST_F(Dialogs, ThePlayModeDecidesWhichWaysAnimate) {
    struct Row {
        const char* controller;
        bool withController;
        bool showAnimated, hideAnimated;
    };
    const Row rows[] = {
        {R"(, "playMode": 0)", true, true, true},
        {R"(, "playMode": 1)", true, true, false},
        {R"(, "playMode": 2)", true, false, true},
        {"", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.controller);
        UIDialog_Main* dialog = Open(DialogText("", row.controller, row.withController));
        EXPECT_EQ(dialog->rootWidget()->alpha(), row.showAnimated ? 0.0f : 1.0f);
        h.Step(15);
        EXPECT_EQ(dialog->rootWidget()->alpha(), 1.0f);

        int finalised = 0;
        dialog->SetTweenCloseCallback([&] { ++finalised; });
        // The Ref turns false when the object is destroyed, so it can still be asked when the
        // dialog pointer can't be followed any more.
        Ref<SceneObject> object = dialog->sceneObject();
        dialog->Close();
        EXPECT_EQ(finalised, row.hideAnimated ? 0 : 1);
        EXPECT_EQ(object->activeSelf(), row.hideAnimated) << "a finalised dialog is hidden at once";
        h.Step();
        EXPECT_EQ(bool(object), row.hideAnimated);
        EXPECT_TRUE(h.RunUntil([&] { return !object; }, 20));
        EXPECT_EQ(finalised, 1);
    }
}

// Two opened dialogs and the base node make three entries, and ForceClose takes none away. The
// second call does nothing, unlike a second Close, which finalises again.
TEST_F(Dialogs, ForceCloseRunsTheHooksAndTheCloseOnceAndLeavesTheStackAlone) {
    Open(DialogText("", "", false));
    UIDialog_Main* top = Open(DialogText("", "", false));
    int hooks = 0, finalised = 0;
    top->onClose.emplace_back([&] { ++hooks; });
    top->SetTweenCloseCallback([&] { ++finalised; });
    top->ForceClose();
    top->ForceClose();
    EXPECT_EQ(hooks, 1);
    EXPECT_EQ(finalised, 1);
    EXPECT_TRUE(top->closing);
    EXPECT_EQ(TUI_Main::dialogs.size(), 3u);
}

TEST_F(Dialogs, ASecondCloseSkipsHooksAndPopButFinalisesAgain) {
    UIDialog_Main* below = Open(DialogText("", "", false));
    UIDialog_Main* top = Open(DialogText("", "", false));
    int first = 0, second = 0, finalised = 0;
    top->onClose.emplace_back([&] { ++first; });
    top->onClose.emplace_back([&] {
        EXPECT_EQ(first, 1) << "hooks run in order";
        ++second;
    });
    top->SetTweenCloseCallback([&] { ++finalised; });
    // With no controller each Close finalises on the spot: the first runs both hooks and pops, 3
    // entries to 2, the second just raises finalised to 2.
    top->Close();
    top->Close();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(finalised, 2);
    ASSERT_EQ(TUI_Main::dialogs.size(), 2u) << "popped once";
    EXPECT_EQ(TUI_Main::dialogs.back()->dialog.Get(), below->sceneObject());

    // Without hooks nothing marks the dialog as closing, so every close pops again.
    UIDialog_Main* hookless = Make(DialogText("", "", false));
    // This dialog was never pushed, so the entry its Close pops is that of the dialog below: 2
    // entries become 1, the base node.
    hookless->Close();
    EXPECT_FALSE(hookless->closing);
    EXPECT_EQ(TUI_Main::dialogs.size(), 1u);
}

TEST_F(Dialogs, DestructionIsAnnouncedToCurrentSubscribers) {
    UIDialog_Main* dialog = Open(DialogText("", "", false));
    std::vector<UIDialog_Main*> heard;
    int removedHeard = 0;
    dialog->onDestroy().Add([&](UIDialog_Main* d) { heard.push_back(d); });
    auto token = dialog->onDestroy().Add([&](UIDialog_Main*) { ++removedHeard; });
    dialog->onDestroy().Remove(token);
    dialog->Close();
    EXPECT_TRUE(heard.empty());
    h.Step();
    EXPECT_EQ(heard, std::vector<UIDialog_Main*>{dialog});
    EXPECT_EQ(removedHeard, 0);
}

TEST_F(Dialogs, VisibilityIsTheObjectsOwnFlag) {
    UIDialog_Main* dialog = Make(DialogText("", "", false));
    SceneObject* parent = h.world().CreateObject("hidden parent");
    // IsVisible reads the object's own flag, so an inactive parent doesn't change its answer.
    dialog->sceneObject()->SetParent(parent);
    parent->SetActive(false);
    EXPECT_TRUE(dialog->IsVisible());
    dialog->SetVisible(false);
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_FALSE(dialog->sceneObject()->activeSelf());
}
