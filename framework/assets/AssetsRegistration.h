#pragma once

namespace prelude {

// Registers the asset components under the names documents use.
void RegisterAssetsComponents();

}  // namespace prelude
