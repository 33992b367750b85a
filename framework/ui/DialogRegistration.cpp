/*
 * Makes the dialog and loading screen components, and the methods their buttons call, available by
 * name.
 */
#include "framework/ui/DialogRegistration.h"

#include <mutex>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "framework/ui/CommonDialog.h"
#include "framework/ui/DialogAutomation.h"
#include "framework/ui/TUILoading.h"
#include "framework/ui/TUILoadingEffect.h"
#include "toolkit/events/EventDelegate.h"

namespace prelude {

void RegisterDialogComponents() {
    static std::once_flag once;
    // The flag is shared by all callers, so repeated or concurrent calls register everything once,
    // and a concurrent caller returns only after the registration is done.
    std::call_once(once, [] {
        // These strings are what documents refer to, so renaming a class must leave its string as
        // it is.
        RegisterComponent<CommonDialog>("CommonDialog");
        RegisterComponent<TUILoading>("TUILoading");
        RegisterComponent<TUILoadingEffect>("TUILoadingEffect");
        RegisterComponent<TUIRotationLoadingIcon>("TUIRotationLoadingIcon");
        RegisterComponent<DialogAutomation>("DialogAutomation");
        RegisterComponent<BootDialogPreview>("BootDialogPreview");

        EventDelegate::RegisterMethod<CommonDialog>("RunButton01Callback", &CommonDialog::RunButton01Callback);
        EventDelegate::RegisterMethod<CommonDialog>("RunButton02Callback", &CommonDialog::RunButton02Callback);
        EventDelegate::RegisterMethod<TUILoading>("OnClickSkip", &TUILoading::OnClickSkip);
        EventDelegate::RegisterMethod<TUILoading>("OnClickRePlay", &TUILoading::OnClickRePlay);
        // The cast picks the overload without arguments; the bare name would be ambiguous.
        EventDelegate::RegisterMethod<TUILoading>("ShowTip", static_cast<void (TUILoading::*)()>(&TUILoading::ShowTip));
        EventDelegate::RegisterMethod<TUILoading>("HideTip", &TUILoading::HideTip);
    });
}

}  // namespace prelude
