#pragma once
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "framework/localization/TUIStringTable.h"

namespace prelude::demo {

// A button's handler that moves the string table to the next of the game's five languages and
// stores the choice; every localized label under the scene's UI root changes with it.
class LanguageSwitch : public Component {
public:
    void Next();

    // The stored language (by default the device's) when the game speaks it, else English: the
    // game's choice once it runs, whatever language the launcher's road spoke.
    static LanguageId GameLanguage();
    // Puts the string table in the game's language.
    static void ApplyStoredLanguage();
};

}  // namespace prelude::demo
