/*
 * Hands out the same draw list until a snapshot of what it was built from no longer matches. Get
 * lets Current compare, and on a mismatch builds anew and has Remember take the next snapshot from
 * the fresh items. The snapshot does not tell worlds apart, so a cache serves one world.
 */
#include "toolkit/render/DrawListCache.h"

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "toolkit/core/UIRoot.h"

namespace prelude {

const DrawList& DrawListCache::Get(World& world) {
    if (built_ && Current(world)) return list_;
    list_ = DrawList::Build(world);
    // Must follow the build, because it walks the new list's items.
    Remember(world);
    return list_;
}

// The scene graph is compared first: while it is unchanged, every object the list points at is alive.
bool DrawListCache::Current(World& world) const {
    if (world.sceneVersion() != sceneVersion_ || UIRect::changeCount() != uiChanges_) return false;
    const ScreenState& screen = world.screen();
    if (screen.width != width_ || screen.height != height_) return false;
    for (const RootFit& r : roots_)
        if (r.root->fitWidth != r.fitWidth || r.root->fitHeight != r.fitHeight || r.root->manualWidth != r.manualWidth ||
            r.root->manualHeight != r.manualHeight)
            return false;
    // Mode and start decide the draw calls' final queues, and through them where renderers fall
    // among the widgets.
    for (const PanelQueue& p : panels_)
        if (p.panel->renderQueue != p.mode || p.panel->startingRenderQueue != p.start) return false;
    for (const RendererPlace& r : renderers_)
        if (r.renderer->renderQueue() != r.queue || r.renderer->sortingOrder() != r.order) return false;
    return true;
}

void DrawListCache::Remember(World& world) {
    built_ = true;
    sceneVersion_ = world.sceneVersion();
    uiChanges_ = UIRect::changeCount();
    const ScreenState& screen = world.screen();
    width_ = screen.width;
    height_ = screen.height;
    roots_.clear();
    panels_.clear();
    renderers_.clear();
    // A root or panel without items is left out, as it adds nothing to the list.
    for (const DrawItem& item : list_.items()) {
        // Items come grouped by panel, and so mostly by root: each is remembered once a run.
        const UIRoot* root = item.root;
        // Only the previous entry is compared, so roots in the order A, B, A give three entries,
        // which costs a comparison but changes no result.
        if (root && (roots_.empty() || roots_.back().root != root))
            roots_.push_back({root, root->fitWidth, root->fitHeight, root->manualWidth, root->manualHeight});
        const UIPanel* panel = item.panel;
        if (panel && (panels_.empty() || panels_.back().panel != panel))
            panels_.push_back({panel, panel->renderQueue, panel->startingRenderQueue});
        if (item.renderer) renderers_.push_back({item.renderer, item.renderer->renderQueue(), item.renderer->sortingOrder()});
    }
}

}  // namespace prelude
