#pragma once

namespace prelude {

// Registers every component type of the framework (and of the layers below it) under the names
// scene and template documents use. Safe to call more than once.
void RegisterFrameworkComponents();

}  // namespace prelude
