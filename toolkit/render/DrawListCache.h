#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/core/UIPanel.h"
#include "toolkit/render/DrawList.h"

namespace prelude {

// A world's draw list, built again only when something it is made of changed: the scene graph
// (objects, components, transforms, activity: World::sceneVersion), a widget or a panel
// (UIRect::changeCount), the screen's size, or what code may set without telling anyone — a
// root's fit, a panel's render-queue settings, a renderer's queue and sorting order. A still
// frame thus costs a few comparisons and allocates nothing.
class DrawListCache {
public:
    const DrawList& Get(World& world);
    // The list the last Get gave.
    const DrawList& last() const { return list_; }
    // The next Get builds the list again.
    void Invalidate() { built_ = false; }

private:
    bool Current(World& world) const;
    void Remember(World& world);

    struct RootFit {
        const UIRoot* root;
        bool fitWidth, fitHeight;
        int manualWidth, manualHeight;
    };
    struct PanelQueue {
        const UIPanel* panel;
        UIPanel::RenderQueue mode;
        int start;
    };
    struct RendererPlace {
        const Renderer* renderer;
        int queue, order;
    };

    DrawList list_;
    bool built_ = false;
    std::uint64_t sceneVersion_ = 0, uiChanges_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<RootFit> roots_;
    std::vector<PanelQueue> panels_;
    std::vector<RendererPlace> renderers_;
};

}  // namespace prelude
