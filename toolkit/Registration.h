#pragma once

namespace prelude {

// Registers every toolkit component under the name documents use ("UIWidget", "UILabel",
// "TweenAlpha" …), with the engine's cameras and renderers the UI draws, and the toolkit methods
// event handlers may name. Safe to call more than once.
void RegisterToolkitComponents();

}  // namespace prelude
