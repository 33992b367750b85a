#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "toolkit/core/Geometry.h"

namespace prelude {

class World;
class Renderer;
class UIRoot;
class UIPanel;
class UIWidget;

// Consecutive widgets of one panel that share a texture or font.
struct UIDrawCall {
    Ref<UIPanel> panel;  // none for widgets drawn by their root without a panel
    const void* materialKey = nullptr;
    std::vector<Ref<UIWidget>> widgets;
    int finalRenderQueue = 3000;  // after the panel's render-queue mode
    int sortingOrder = 0;
};

// One widget in draw order, or one renderer placed inside a UI (particles, sprites), with what
// drawing it needs. The pointers are valid while the frame that built the list lasts (objects are
// freed at its end).
struct DrawItem {
    UIWidget* widget = nullptr;      // none for a renderer
    Renderer* renderer = nullptr;    // none for a widget
    UIPanel* panel = nullptr;
    UIRoot* root = nullptr;
    Affine2 toScreen;  // widget-local space to screen pixels
    float finalAlpha = 1;
    float parentAlpha = 1;
    float pixelScale = 1;    // of the widget's root
    int renderQueue = 3000;  // of its draw call (widgets without one: of the call before)
};

// Every active widget under every enabled UI root (in the order the roots were made), in the order they are drawn: panels by depth
// (ties in hierarchy order, the root's panel-less widgets counting as depth 0), and within a
// panel widgets by depth (ties in hierarchy order). Building it also numbers the draw calls and
// tells each panel and widget theirs.
//
// Renderers inside a UI come among the widgets by render queue: each right after the last widget
// whose draw call's queue is at most the renderer's material's queue (renderers between the same
// two widgets by queue, then sorting order, then hierarchy order). A renderer on a queue just
// above a widget's call is thus drawn above that widget and below what the UI draws next.
class DrawList {
public:
    // Without recordDrawCalls only the order is built (for hit testing): draw calls, and what
    // panels and widgets remember of them, stay as the last full build left them.
    static DrawList Build(World& world, bool recordDrawCalls = true);

    const std::vector<DrawItem>& items() const { return items_; }
    const std::vector<std::shared_ptr<UIDrawCall>>& drawCalls() const { return drawCalls_; }
    // Draw calls remembered by panels and widgets count only when they come from the latest build.
    static std::uint64_t latestGeneration() { return latestGeneration_; }

private:
    static std::uint64_t latestGeneration_;
    std::vector<DrawItem> items_;
    std::vector<std::shared_ptr<UIDrawCall>> drawCalls_;
};

}  // namespace prelude
