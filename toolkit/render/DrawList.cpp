#include "toolkit/render/DrawList.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/World.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

std::uint64_t DrawList::latestGeneration_ = 0;

namespace {

struct PanelGroup {
    UIPanel* panel;
    UIRoot* root;
    int depth;
    std::size_t order;
    std::vector<std::pair<UIWidget*, std::size_t>> widgets;  // with hierarchy order
};

struct GroupKey {
    const UIPanel* panel;
    const UIRoot* root;
    bool operator==(const GroupKey&) const = default;
};

struct GroupKeyHash {
    std::size_t operator()(const GroupKey& k) const {
        return std::hash<const void*>()(k.panel) * 31 + std::hash<const void*>()(k.root);
    }
};

struct Collector {
    std::vector<PanelGroup> groups;
    // Where each panel's group is, so a frame costs the same however many panels there are.
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash> index;
    std::size_t counter = 0;

    PanelGroup& GroupOf(UIPanel* panel, UIRoot* root) {
        auto [it, added] = index.try_emplace(GroupKey{panel, root}, groups.size());
        if (added) groups.push_back({panel, root, panel ? panel->depth() : 0, counter++, {}});
        return groups[it->second];
    }

    void Walk(SceneObject* o, UIRoot* root, UIPanel* panel) {
        if (!o->IsAlive() || !o->activeSelf()) return;
        // One cast per component: the object's first panel, and its widgets in order.
        UIPanel* own = nullptr;
        widgets.clear();
        for (auto& c : o->components())
            if (c->IsAlive())
                if (auto* r = dynamic_cast<UIRect*>(c.get())) {
                    if (r->isWidget()) widgets.push_back(static_cast<UIWidget*>(r));
                    else if (!own) own = static_cast<UIPanel*>(r);
                }
        if (own) {
            // A disabled panel hides its widgets; so does one of its own below it.
            if (!own->enabled()) return;
            panel = own;
            GroupOf(panel, root);
        }
        for (UIWidget* w : widgets)
            if (w->enabled()) GroupOf(panel, root).widgets.push_back({w, counter++});
        for (auto* child : o->children())
            if (!child->GetComponent<UIRoot>()) Walk(child, root, panel);
    }

    std::vector<UIWidget*> widgets;  // of the object being walked
};

}  // namespace

DrawList DrawList::Build(World& world, bool recordDrawCalls) {
    Collector c;
    for (auto* root : world.FindObjectsOfType<UIRoot>())
        if (root->enabled()) c.Walk(root->sceneObject(), root, nullptr);
    std::stable_sort(c.groups.begin(), c.groups.end(), [](const PanelGroup& a, const PanelGroup& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });

    DrawList list;
    const std::uint64_t generation = recordDrawCalls ? ++latestGeneration_ : 0;
    int queue = 3000;
    for (auto& g : c.groups) {
        std::stable_sort(g.widgets.begin(), g.widgets.end(), [](auto& a, auto& b) {
            return a.first->depth() != b.first->depth() ? a.first->depth() < b.first->depth() : a.second < b.second;
        });
        Affine2 rootToScreen = g.root->RootToScreen();
        const float pixelScale = g.root->pixelScale();
        std::vector<std::shared_ptr<UIDrawCall>> calls;
        for (auto& [w, order] : g.widgets) {
            DrawItem item;
            item.widget = w;
            item.panel = g.panel;
            item.root = g.root;
            item.toScreen = rootToScreen * RelativeAffine(*w->sceneObject(), *g.root->sceneObject());
            item.parentAlpha = w->parentAlpha();
            item.finalAlpha = w->alpha() * item.parentAlpha;
            item.pixelScale = pixelScale;
            item.version = w->drawVersion();
            list.items_.push_back(item);
            if (!recordDrawCalls || !w->hasContent()) continue;
            if (calls.empty() || calls.back()->materialKey != w->materialKey()) {
                auto call = std::make_shared<UIDrawCall>();
                call->panel = g.panel;
                call->materialKey = w->materialKey();
                call->sortingOrder = g.panel ? g.panel->sortingOrder() : 0;
                calls.push_back(call);
            }
            calls.back()->widgets.emplace_back(w);
            w->drawCall_ = calls.back();
            w->drawCallGeneration_ = generation;
        }
        if (!recordDrawCalls) continue;
        auto mode = g.panel ? g.panel->renderQueue : UIPanel::RenderQueue::Automatic;
        int start = mode == UIPanel::RenderQueue::Automatic ? queue : g.panel->startingRenderQueue;
        for (std::size_t i = 0; i < calls.size(); ++i)
            calls[i]->finalRenderQueue = mode == UIPanel::RenderQueue::Explicit ? start : start + int(i);
        if (mode == UIPanel::RenderQueue::Automatic) queue += int(calls.size());
        else if (!calls.empty()) queue = std::max(queue, start + (mode == UIPanel::RenderQueue::StartAt ? int(calls.size()) : 1));
        if (g.panel) {
            g.panel->drawCalls_ = calls;
            g.panel->drawCallGeneration_ = generation;
        }
        list.drawCalls_.insert(list.drawCalls_.end(), calls.begin(), calls.end());
    }
    return list;
}

}  // namespace prelude
