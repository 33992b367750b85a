#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "framework/ui/CallbackEvent.h"
#include "framework/ui/UIAnimController.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/events/EventDelegate.h"

namespace prelude {

// The base of every dialog, on the dialog's root object. Opening puts it on the dialog stack and
// plays its show animation; closing runs the close hooks, takes it off the stack, plays the hide
// animation and then destroys the dialog's object. Subscribers hear when it is destroyed.
class UIDialog_Main : public Component {
public:
    std::string idSpecific;
    Ref<UIAnimController> animController;
    std::vector<EventDelegate> onClose;
    // Read by the game module, which owns the back key.
    bool deviceBackKeyEnabled = true;
    bool rootWidgetToFitRoot = false;
    bool isPageDialog = false;
    bool closing = false;
    std::function<void()> tweenCloseCallback;
    Ref<SceneObject> myObj;

    // Dialogs that exist (created, not yet destroyed) with isPageDialog set.
    static int pageDialogCount;

    static void DescribeFields(auto& f) { DescribeDialogFields(f); }

    UIWidget* rootWidget() const { return _rootWidget.Get(); }
    CallbackSubscribers<UIDialog_Main*>& onDestroy() { return onDestroyEvent; }

    void InitDialog();
    void SetTweenCloseCallback(std::function<void()> callback) { tweenCloseCallback = std::move(callback); }
    // Closes without taking the dialog off the stack, for the stack's own clears, which remove
    // their nodes themselves.
    void ForceClose();
    virtual void CloseBefore();
    virtual void Close();
    void FinalizeDialog();
    void SetVisible(bool visible);
    // The object's own flag, whatever its parents are.
    bool IsVisible() const;

protected:
    // Derived dialogs list their own fields after these.
    template <class T>
    static void DescribeDialogFields(FieldList<T>& f) {
        f("idSpecific", static_cast<std::string T::*>(&UIDialog_Main::idSpecific))(
            "animController", static_cast<Ref<UIAnimController> T::*>(&UIDialog_Main::animController))(
            "onClose", static_cast<std::vector<EventDelegate> T::*>(&UIDialog_Main::onClose))(
            "deviceBackKeyEnabled", static_cast<bool T::*>(&UIDialog_Main::deviceBackKeyEnabled))(
            "rootWidgetToFitRoot", static_cast<bool T::*>(&UIDialog_Main::rootWidgetToFitRoot))(
            "isPageDialog", static_cast<bool T::*>(&UIDialog_Main::isPageDialog));
    }

    // The creation step; derived dialogs that override it call this one first.
    void Awake() override;
    // The destruction step.
    void OnDestroy() override;

    CallbackEvent<UIDialog_Main*> onDestroyEvent;

private:
    bool PlaysOn(UIDialogAnim::EnumPlayMode direction) const;

    Ref<UIWidget> _rootWidget;
    // The hide animation under way, whose end finalises the dialog.
    Tween hideTween_;
    // Whether this dialog is in pageDialogCount, so that changing isPageDialog later cannot
    // make the count drift.
    bool countedAsPage_ = false;
};

}  // namespace prelude
