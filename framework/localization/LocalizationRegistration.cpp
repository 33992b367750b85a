/*
 * Enters both localized components into the component registry; documents refer to them by these
 * strings, so renaming a C++ type must not change its string.
 */
#include "framework/localization/LocalizationRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "framework/localization/TUILabelLocalization.h"
#include "framework/localization/TUIPopupListLocalization.h"

namespace prelude {

void RegisterLocalizationComponents() {
    RegisterComponent<TUILabelLocalization>("TUILabelLocalization");
    RegisterComponent<TUIPopupListLocalization>("TUIPopupListLocalization");
}

}  // namespace prelude
