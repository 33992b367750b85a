#include "framework/ui/TUI_Main.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "engine/text/CompositeFormat.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/ui/TUIHelperMain.h"
#include "framework/ui/UIDialog_Main.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

std::vector<std::shared_ptr<TUI_Main::DialogNode>> TUI_Main::dialogs;
CallbackEvent<UIDialog_Main*> TUI_Main::onPushDialogEvent;
float TUI_Main::screenWidthRatio = 1.0f;
float TUI_Main::screenHeightRatio = 1.0f;
bool TUI_Main::enableCloseDialogByKey = true;

namespace {

StaticReset reset([] {
    TUI_Main::dialogs.clear();
    TUI_Main::onPushDialogEvent.Clear();
    TUI_Main::screenWidthRatio = 1.0f;
    TUI_Main::screenHeightRatio = 1.0f;
    TUI_Main::enableCloseDialogByKey = true;
});

// Frame counters, network notices, waiting spinners and the like sit above every dialog on their
// own; counting them would push each later dialog above them too.
constexpr std::array<std::string_view, 6> kOverlays{"fps",           "internet_panel",  "UIWaitingMessage",
                                                    "PopupMessage", "cutscene_dialog", "dialog_party_match"};

bool IsOverlay(const SceneObject& object) {
    return std::find(kOverlays.begin(), kOverlays.end(), object.name()) != kOverlays.end();
}

void ResetLocal(SceneObject* object) {
    object->set_localPosition({0, 0, 0});
    object->set_localRotation(Quat{});
    object->set_localScale(Vec3::One());
}

}  // namespace

SceneObject* TUI_Main::UIRoot() { return GameData_Main::uiRoot(); }

bool TUI_Main::IsEmpty() {
    if (dialogs.empty()) return true;
    if (dialogs.size() > 1) return false;
    // Only the base node: a dialog that was popped may still be playing its hide animation in
    // the base container, and until it is gone the screen is not free.
    SceneObject* container = dialogs.front()->nextChildRoot.Get();
    return !container || container->children().empty();
}

std::shared_ptr<TUI_Main::DialogNode> TUI_Main::GetNextDialogRoot() {
    SceneObject* uiRoot = UIRoot();
    if (dialogs.empty()) {
        // Containers hang under the UI root; without one a dialog would leave every root and not
        // be drawn at all, so it stays where its creator put it.
        if (!uiRoot) {
            Log::Error("TUI_Main: there is no UI root to open a dialog under");
            return nullptr;
        }
        auto base = std::make_shared<DialogNode>();
        base->dialog = uiRoot;
        dialogs.push_back(base);
    }
    World& world = World::Current();
    std::shared_ptr<DialogNode> node = dialogs.back();
    if (SceneObject* old = node->nextChildRoot.Get()) {
        old->SetActive(false);
        // Out of the hierarchy at once: destruction waits for the end of the frame, and the walk
        // below must not measure a container that is already on its way out.
        old->SetParent(nullptr);
        world.Destroy(old);
    }

    SceneObject* container = world.CreateObject("");
    if (uiRoot) container->set_layer(uiRoot->layer());
    node->nextChildRoot = container;

    node->maxDepthPanel = 0;
    node->maxDepthWidget = 0;
    GetTargetMaxDepth(node->dialog.Get(), node->maxDepthPanel, node->maxDepthWidget, -1);

    SceneObject* parentContainer = node->parent ? node->parent->nextChildRoot.Get() : nullptr;
    container->SetParent(parentContainer ? parentContainer : uiRoot);

    if (node->maxDepthPanel > 0) {
        node->maxDepthPanel += 100;
        auto* panel = container->AddComponent<UIPanel>();
        panel->set_depth(node->maxDepthPanel);
        panel->renderQueue = UIPanel::RenderQueue::StartAt;
        panel->startingRenderQueue = 3000 + node->maxDepthPanel;
    }
    node->maxDepthPanel = std::max(node->maxDepthPanel, node->parent ? node->parent->maxDepthPanel : 0);

    container->set_name(FormatComposite("Dialog[{0}] PanelDepth[{1}] WidgetDepth[{2}]",
                                        {dialogs.size(), node->maxDepthPanel, node->maxDepthWidget}));
    ResetLocal(container);
    return node;
}

void TUI_Main::GetTargetMaxDepth(SceneObject* target, int& depthPanel, int& depthWidget, int currentPanelDepth) {
    if (!target || IsOverlay(*target)) return;
    if (auto* panel = target->GetComponent<UIPanel>()) {
        currentPanelDepth = panel->depth();
        if (depthPanel < currentPanelDepth) {
            depthPanel = currentPanelDepth;
            depthWidget = 0;
        }
    } else if (currentPanelDepth == -1) {
        currentPanelDepth = depthPanel = GetPanelDepth(target);
        depthWidget = GetBaseWidgetDepth(target);
    }
    if (currentPanelDepth == depthPanel)
        if (auto* widget = target->GetComponent<UIWidget>()) depthWidget = std::max(depthWidget, widget->depth());
    for (SceneObject* child : target->children()) GetTargetMaxDepth(child, depthPanel, depthWidget, currentPanelDepth);
}

int TUI_Main::GetPanelDepth(SceneObject* t) {
    for (SceneObject* o = t; o; o = o->parent())
        if (auto* panel = o->GetComponent<UIPanel>()) return panel->depth();
    return 0;
}

int TUI_Main::GetBaseWidgetDepth(SceneObject* t) {
    int panelDepth = GetPanelDepth(t);
    int currentPanel = panelDepth;
    int baseDepth = 0;
    GetBaseWidgetDepth(panelDepth, t, currentPanel, baseDepth);
    return baseDepth;
}

void TUI_Main::GetBaseWidgetDepth(int panelDepth, SceneObject* t, int& currentPanel, int& baseDepth) {
    if (!t) return;
    // currentPanel is shared by the whole walk on purpose: a nested panel's depth stays in force
    // for the objects visited after its subtree.
    if (auto* panel = t->GetComponent<UIPanel>()) currentPanel = panel->depth();
    if (auto* widget = t->GetComponent<UIWidget>(); widget && currentPanel == panelDepth && widget->depth() > baseDepth)
        baseDepth = widget->depth() + 1;
    for (SceneObject* child : t->children()) GetBaseWidgetDepth(panelDepth, child, currentPanel, baseDepth);
}

void TUI_Main::AddDepth(SceneObject* target, int addPanel, int addWidget, bool isFirst) {
    TUIHelperMain::AddDepth(target, addPanel, addWidget, isFirst);
}

void TUI_Main::PushDialog(UIDialog_Main* dialog) {
    if (!dialog || !dialog->IsAlive()) return;
    Ref<UIDialog_Main> pushed = dialog;
    SceneObject* object = dialog->sceneObject();
    std::shared_ptr<DialogNode> node = GetNextDialogRoot();
    if (!node) return;

    AddDepth(object, node->maxDepthPanel, node->maxDepthWidget, false);
    auto top = std::make_shared<DialogNode>();
    top->parent = node;
    top->dialog = object;
    dialogs.push_back(top);

    object->SetParent(node->nextChildRoot.Get());
    ResetLocal(object);

    if (TUI_Main* instance = Instance()) instance->set_enabled(true);
    if (pushed && onPushDialogEvent.hasSubscribers()) onPushDialogEvent.Raise(pushed.Get());
}

void TUI_Main::PopDialog() {
    if (dialogs.empty()) return;
    std::shared_ptr<DialogNode> node = dialogs.back();
    dialogs.pop_back();
    if (SceneObject* container = node->nextChildRoot.Get()) World::Current().Destroy(container);
}

void TUI_Main::Dismantle(const DialogNode& node) {
    World& world = World::Current();
    if (SceneObject* object = node.dialog.Get())
        if (auto* dialog = object->GetComponent<UIDialog_Main>()) dialog->ForceClose();
    if (SceneObject* container = node.nextChildRoot.Get()) world.DestroyImmediate(container);
    // The base node's object is the UI root, which outlives every clear.
    if (node.parent)
        if (SceneObject* object = node.dialog.Get()) world.DestroyImmediate(object);
}

void TUI_Main::ClearAllDialog() {
    while (!dialogs.empty()) {
        std::shared_ptr<DialogNode> node = dialogs.back();
        dialogs.pop_back();
        Dismantle(*node);
    }
}

void TUI_Main::ClearTopDialog(UIDialog_Main* dialog) {
    SceneObject* target = dialog && dialog->IsAlive() ? dialog->sceneObject() : nullptr;
    while (!dialogs.empty()) {
        std::shared_ptr<DialogNode> node = dialogs.back();
        if (target && node->dialog.Get() == target) return;
        dialogs.pop_back();
        Dismantle(*node);
    }
}

}  // namespace prelude
