#pragma once

namespace prelude {

// Makes font assets of bundles decode: a bundle carries a font as the small descriptor
// {"file": "<a font file in a system font folder>", "face": 0}, so the large CJK font is not
// copied into every build. Registered with the framework's components.
void RegisterFontAssetDecoder();

}  // namespace prelude
