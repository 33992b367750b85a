#pragma once

namespace prelude {

// Registers the SDK's component types under the names scene documents use. Safe to call more
// than once.
void RegisterSdkComponents();

}  // namespace prelude
