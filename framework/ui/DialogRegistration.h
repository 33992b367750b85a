#pragma once

namespace prelude {

// Registers the common dialog, the loading screen and its companions, and the QA dialog preview
// under the names documents use, with the methods their buttons name. Safe to call more than once.
void RegisterDialogComponents();

}  // namespace prelude
