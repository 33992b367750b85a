#pragma once

namespace prelude {

// Registers the asset components under the names documents use, and the font asset decoder.
void RegisterAssetsComponents();

}  // namespace prelude
