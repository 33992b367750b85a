#pragma once

namespace prelude::test {

// The smallest boot scene: the launcher component and its three splash panels under a UI root.
inline constexpr const char* kBootScene = R"({"objects": [
  {"name": "Launcher", "components": [{"type": "ScenePreLoading",
     "splashPanel": {"ref": "UI Root/Splash"}, "logoPanel": {"ref": "UI Root/Splash/Logo"}, "tipsPanel": {"ref": "UI Root/Splash/Tips"}}]},
  {"name": "UI Root", "children": [{"name": "Splash", "children": [{"name": "Logo"}, {"name": "Tips"}]}]}]})";

}  // namespace prelude::test
