#pragma once
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"

namespace demo {

using namespace prelude;

// A button's handler that moves the string table to the next of the game's five languages;
// every localized label under the scene's UI root changes with it.
class LanguageSwitch : public Component {
public:
    void Next();
};

}  // namespace demo
