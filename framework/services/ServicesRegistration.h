#pragma once

namespace prelude {

// Registers the component types of framework/services under their names. Safe to call again.
void RegisterServicesComponents();

}  // namespace prelude
