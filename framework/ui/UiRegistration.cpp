/*
 * Binds the type and method names that templates store as text to C++ classes and member
 * functions, in a block that runs once per process.
 */
#include "framework/ui/UiRegistration.h"

#include <mutex>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "framework/ui/TUIFade.h"
#include "framework/ui/TUI_Main.h"
#include "framework/ui/UIAnimController.h"
#include "framework/ui/UIDialog_Main.h"
#include "toolkit/Registration.h"
#include "toolkit/events/EventDelegate.h"

namespace prelude {

void RegisterUiComponents() {
    RegisterToolkitComponents();
    // A concurrent first caller waits here until the block has finished; if it throws, the next
    // call runs it again.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterComponent<TUI_Main>("TUI_Main");
        RegisterComponent<UIDialog_Main>("UIDialog_Main");
        RegisterComponent<UIAnimController>("UIAnimController");
        RegisterComponent<TUIFade>("TUIFade");

        EventDelegate::RegisterMethod<UIDialog_Main>("InitDialog", &UIDialog_Main::InitDialog);
        // Close is virtual, so calling through this pointer reaches a derived dialog's override.
        EventDelegate::RegisterMethod<UIDialog_Main>("Close", &UIDialog_Main::Close);
        EventDelegate::RegisterMethod<UIDialog_Main>("ForceClose", &UIDialog_Main::ForceClose);
    });
}

}  // namespace prelude
