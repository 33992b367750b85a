#pragma once
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "framework/data/Singleton.h"
#include "framework/ui/CallbackEvent.h"

namespace prelude {

class UIDialog_Main;

// The stack of open dialogs. Each push measures the highest panel and widget depths of the dialog
// below, gives the new dialog a fresh container (with its own panel when panels are involved) and
// raises every depth of the new dialog by what was measured, so whatever depths a template was
// authored with, a dialog opened later draws above everything an earlier one draws.
//
// All of it is class-wide and main-thread only; the component itself exists so that the game
// module finds the stack as a singleton.
class TUI_Main : public Singleton<TUI_Main> {
public:
    struct DialogNode {
        std::shared_ptr<DialogNode> parent;  // none for the base node
        Ref<SceneObject> dialog;             // the base node's is the UI root
        Ref<SceneObject> nextChildRoot;      // container of the next dialog pushed above this one
        int maxDepthPanel = 0;               // panel depth given to dialogs pushed above this one
        int maxDepthWidget = 0;              // widget depth offset given to them
    };

    // Open dialogs, the most recent last.
    static std::vector<std::shared_ptr<DialogNode>> dialogs;
    static CallbackEvent<UIDialog_Main*> onPushDialogEvent;
    // Offered to the game module; nothing here reads them.
    static float screenWidthRatio;
    static float screenHeightRatio;
    static bool enableCloseDialogByKey;
    static constexpr int baseDepthOfToast = 60000;

    // Raised after each push with the dialog pushed.
    static CallbackSubscribers<UIDialog_Main*>& onPushDialog() { return onPushDialogEvent; }

    static bool IsEmpty();
    static std::shared_ptr<DialogNode> GetNextDialogRoot();

    // The highest panel depth in the hierarchy (at least that of the panel above `target`) and the
    // highest widget depth among the widgets of that panel. Overlays that never push later dialogs
    // up are skipped with everything below them. Pass -1 as `currentPanelDepth` to start.
    static void GetTargetMaxDepth(SceneObject* target, int& depthPanel, int& depthWidget, int currentPanelDepth);
    // Depth of the nearest panel at or above the object; 0 when there is none.
    static int GetPanelDepth(SceneObject* t);
    static int GetBaseWidgetDepth(SceneObject* t);
    static void GetBaseWidgetDepth(int panelDepth, SceneObject* t, int& currentPanel, int& baseDepth);
    static void AddDepth(SceneObject* target, int addPanel, int addWidget, bool isFirst);

    static void PushDialog(UIDialog_Main* dialog);
    static void PopDialog();
    static void ClearAllDialog();
    static void ClearTopDialog(UIDialog_Main* dialog);

private:
    static SceneObject* UIRoot();
    // Force-closes and destroys what a clear takes off the stack.
    static void Dismantle(const DialogNode& node);
};

}  // namespace prelude
