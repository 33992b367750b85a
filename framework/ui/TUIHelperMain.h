#pragma once
#include <memory>
#include <string>

#include "engine/core/Resources.h"

namespace prelude {

class SceneObject;
class UITexture;

// Small UI helpers that the launcher, the dialog stack and the loading screen share.
class TUIHelperMain {
public:
    // Screens wider than this (width / height) lose too much UI height when the root fits the
    // width, so their UI roots fit the height instead.
    static constexpr float kWideScreenRatio = 2.166f;

    static bool IsWideScreen();

    // Raises the depth of the panel and of the widget on `target` and on everything below it
    // (inactive objects included) by the given amounts; amounts of 0 or less leave that kind of
    // depth alone. `isFirst` is accepted for callers that pass it and changes nothing.
    static void AddDepth(SceneObject* target, int addPanel, int addWidget, bool isFirst);

    // Shows a loaded asset in a texture widget: a texture becomes its main texture, a material its
    // material; anything else (or nothing) leaves the widget as it was.
    static void LoadTexture(UITexture* widget, const std::shared_ptr<Resource>& asset);
    // The same with the asset of this key from the asset bundle cache.
    static void LoadTexture(UITexture* widget, const std::string& key);
};

}  // namespace prelude
