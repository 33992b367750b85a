#pragma once

namespace prelude {

// Registers the dialog framework's component types (and the toolkit's, which its templates use)
// under the names documents use, with the dialog methods that buttons and close hooks may name.
// Safe to call more than once.
void RegisterUiComponents();

}  // namespace prelude
