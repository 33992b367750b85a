#pragma once

namespace prelude::demo {

// The demo module is built twice: the version the package ships and the one its patch brings.
inline constexpr int kDemoModuleVersion = DEMO_MODULE_VERSION;

}  // namespace prelude::demo
