/*
 * Carries a dialog from opening to the destruction of its object. Both ways of closing meet in
 * Close, which ends in FinalizeDialog, either from the hide tween's completion or directly when no
 * hide is to be played. The closing flag keeps the hooks from running again inside themselves and
 * tells CloseBefore to leave the stack alone during a forced close. Hooks and callbacks may
 * destroy the dialog, so what is needed after them is held in local Refs.
 */
#include "framework/ui/UIDialog_Main.h"

#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/ui/TUI_Main.h"

namespace prelude {

int UIDialog_Main::pageDialogCount = 0;

namespace {
StaticReset reset([] { UIDialog_Main::pageDialogCount = 0; });
}

void UIDialog_Main::Awake() {
    if (isPageDialog) {
        ++pageDialogCount;
        countedAsPage_ = true;
    }
    myObj = sceneObject();
    _rootWidget = sceneObject()->GetComponent<UIWidget>();
    if (rootWidgetToFitRoot && _rootWidget)
        if (SceneObject* uiRoot = GameData_Main::uiRoot()) _rootWidget->SetAnchor(uiRoot);
}

void UIDialog_Main::OnDestroy() {
    // Destroyed in the middle of its hide (its container replaced by the next dialog's, or a
    // clear): the hide ends here, so the dialog is still finalised.
    hideTween_.Kill(true);
    if (countedAsPage_) {
        --pageDialogCount;
        countedAsPage_ = false;
    }
    if (onDestroyEvent.hasSubscribers()) onDestroyEvent.Raise(this);
}

// Without a controller neither direction is animated. A playMode of Open animates the opening
// only, and Close then finalises the dialog at once.
bool UIDialog_Main::PlaysOn(UIDialogAnim::EnumPlayMode direction) const {
    UIAnimController* controller = animController.Get();
    if (!controller) return false;
    return controller->playMode == UIDialogAnim::EnumPlayMode::Both || controller->playMode == direction;
}

void UIDialog_Main::InitDialog() {
    // The push comes first, so the dialog has its container and raised depths before the show
    // animation starts.
    TUI_Main::PushDialog(this);
    if (PlaysOn(UIDialogAnim::EnumPlayMode::Open))
        animController->StartAnim(UIDialogAnim::EnumShowType::Show, nullptr, animController->moveType);
}

void UIDialog_Main::CloseBefore() {
    if (closing) return;
    if (!onClose.empty()) {
        // Set before the hooks run, so that a hook naming ForceClose on this dialog returns at its
        // guard and does not execute the hooks a second time.
        closing = true;
        EventDelegate::Execute(onClose);
    }
    TUI_Main::PopDialog();
}

void UIDialog_Main::Close() {
    Ref<UIDialog_Main> self = this;
    CloseBefore();
    // A close hook may have destroyed the dialog outright; then there is nothing left to animate.
    if (!self) return;
    if (PlaysOn(UIDialogAnim::EnumPlayMode::Close)) {
        hideTween_ = animController->StartAnim(
            UIDialogAnim::EnumShowType::Hide,
            [self] {
                if (self) self->FinalizeDialog();
            },
            animController->moveType);
    } else {
        FinalizeDialog();
    }
}

void UIDialog_Main::ForceClose() {
    if (closing) return;
    // With the flag set, the CloseBefore reached through Close returns at once: the hooks run only
    // here and nothing is popped.
    closing = true;
    Ref<UIDialog_Main> self = this;
    EventDelegate::Execute(onClose);
    if (self) Close();
}

void UIDialog_Main::FinalizeDialog() {
    // Copied out of the member because the callback below may destroy this dialog, after which
    // myObj could no longer be read.
    Ref<SceneObject> object = myObj;
    if (tweenCloseCallback) {
        // The copy keeps the function alive while it runs, even if it replaces tweenCloseCallback
        // or destroys the dialog that holds it.
        auto callback = tweenCloseCallback;
        callback();
    }
    if (SceneObject* o = object.Get()) {
        o->SetActive(false);
        o->world().Destroy(o);
    }
}

void UIDialog_Main::SetVisible(bool visible) { sceneObject()->SetActive(visible); }

bool UIDialog_Main::IsVisible() const { return sceneObject()->activeSelf(); }

}  // namespace prelude
