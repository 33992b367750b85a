#include "toolkit/render/DrawList.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

std::uint64_t DrawList::latestGeneration_ = 0;

namespace {

// A widget as the walk found it, with what it inherits from the objects above it.
struct Found {
    UIWidget* widget;
    std::size_t order;  // in the hierarchy
    Affine2 toRoot;     // widget-local space to its root's
    float parentAlpha;
};

// A renderer inside a UI as the walk found it.
struct FoundRenderer {
    Renderer* renderer;
    UIRoot* root;
    Affine2 toRoot;
};

struct PanelGroup {
    UIPanel* panel;
    UIRoot* root;
    int depth;
    std::size_t order;
    std::vector<Found> widgets;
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
    std::vector<FoundRenderer> renderers;
    // Where each panel's group is, so a frame costs the same however many panels there are.
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash> index;
    std::size_t counter = 0;

    PanelGroup& GroupOf(UIPanel* panel, UIRoot* root) {
        auto [it, added] = index.try_emplace(GroupKey{panel, root}, groups.size());
        if (added) groups.push_back({panel, root, panel ? panel->depth() : 0, counter++, {}});
        return groups[it->second];
    }

    // Depth first in hierarchy order, on a stack of its own (a tree built by code may be deeper
    // than the call stack), carrying down each object's matrix to the root and the alpha its rects
    // inherit, so that a widget costs the same however deep it sits.
    void Walk(SceneObject* top, UIRoot* root) {
        stack.push_back({top, nullptr, Affine2{}, AlphaAbove(*top)});
        while (!stack.empty()) {
            Visit v = stack.back();
            stack.pop_back();
            Enter(v, root);
        }
    }

private:
    struct Visit {
        SceneObject* object;
        UIPanel* panel;
        Affine2 toRoot;    // the object's local space to the root's
        float alphaAbove;  // what the nearest rect above the object ends with
    };

    // What the nearest rect above a root's object ends with, once per root.
    static float AlphaAbove(const SceneObject& object) {
        for (const SceneObject* p = object.parent(); p; p = p->parent())
            if (UIRect* r = UIRect::RectOf(*p)) return r->finalAlpha();
        return 1;
    }

    void Enter(const Visit& v, UIRoot* root) {
        SceneObject* o = v.object;
        if (!o->IsAlive() || !o->activeSelf()) return;
        // A cast or two per component: the object's first panel, its widgets in order, its renderers.
        UIPanel* own = nullptr;
        widgets.clear();
        for (auto& c : o->components()) {
            if (!c->IsAlive()) continue;
            if (auto* r = dynamic_cast<UIRect*>(c.get())) {
                if (r->isWidget()) widgets.push_back(static_cast<UIWidget*>(r));
                else if (!own) own = static_cast<UIPanel*>(r);
            } else if (auto* renderer = dynamic_cast<Renderer*>(c.get())) {
                if (renderer->enabled()) renderers.push_back({renderer, root, v.toRoot});
            }
        }
        UIPanel* panel = v.panel;
        // A widget's parent rect is the panel beside it, else the nearest rect above.
        float besideAlpha = v.alphaAbove;
        if (own) {
            // A disabled panel hides its widgets; so does one of its own below it.
            if (!own->enabled()) return;
            panel = own;
            besideAlpha = own->alpha() * v.alphaAbove;
            GroupOf(panel, root);
        }
        for (UIWidget* w : widgets)
            if (w->enabled()) GroupOf(panel, root).widgets.push_back({w, counter++, v.toRoot, besideAlpha});
        // The rect of an object below is the first widget here, else the panel.
        const float below = widgets.empty() ? besideAlpha : widgets.front()->alpha() * besideAlpha;
        const auto& children = o->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)  // the first child on top
            if (!(*it)->GetComponent<UIRoot>()) stack.push_back({*it, panel, v.toRoot * LocalAffine(**it), below});
    }

    std::vector<Visit> stack;
    std::vector<UIWidget*> widgets;  // of the object being entered
};

// Each widget's render queue: that of its draw call, or for one without a call that of the call
// before it.
void NumberQueues(std::vector<DrawItem>& items) {
    int queue = 3000;
    for (DrawItem& item : items) {
        if (auto call = item.widget->drawCall()) queue = call->finalRenderQueue;
        item.renderQueue = queue;
    }
}

DrawItem RendererItem(const FoundRenderer& f) {
    DrawItem item;
    item.renderer = f.renderer;
    item.root = f.root;
    item.toScreen = f.root->RootToScreen() * f.toRoot;
    item.pixelScale = f.root->pixelScale();
    item.renderQueue = f.renderer->renderQueue();
    return item;
}

// Places the renderers among the widgets by render queue.
std::vector<DrawItem> Interleave(std::vector<DrawItem> widgets, std::vector<FoundRenderer>& renderers) {
    if (renderers.empty()) return widgets;
    std::stable_sort(renderers.begin(), renderers.end(), [](const FoundRenderer& a, const FoundRenderer& b) {
        const int qa = a.renderer->renderQueue(), qb = b.renderer->renderQueue();
        return qa != qb ? qa < qb : a.renderer->sortingOrder() < b.renderer->sortingOrder();
    });
    // Where each renderer goes: after the last widget whose queue is at most its own. Sorting
    // by that place keeps the order by queue and sorting order among renderers sharing it.
    std::vector<std::pair<std::size_t, const FoundRenderer*>> places;
    places.reserve(renderers.size());
    for (const FoundRenderer& f : renderers) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < widgets.size(); ++i)
            if (widgets[i].renderQueue <= f.renderer->renderQueue()) at = i + 1;
        places.emplace_back(at, &f);
    }
    std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DrawItem> items;
    items.reserve(widgets.size() + renderers.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i <= widgets.size(); ++i) {
        for (; next < places.size() && places[next].first == i; ++next) items.push_back(RendererItem(*places[next].second));
        if (i < widgets.size()) items.push_back(widgets[i]);
    }
    return items;
}

}  // namespace

DrawList DrawList::Build(World& world, bool recordDrawCalls) {
    Collector c;
    std::vector<UIRoot*> roots;
    UIRoot::EnabledRoots(world, roots);
    for (UIRoot* root : roots) c.Walk(root->sceneObject(), root);
    std::stable_sort(c.groups.begin(), c.groups.end(), [](const PanelGroup& a, const PanelGroup& b) {
        return a.depth != b.depth ? a.depth < b.depth : a.order < b.order;
    });

    DrawList list;
    const std::uint64_t generation = recordDrawCalls ? ++latestGeneration_ : 0;
    int queue = 3000;
    for (auto& g : c.groups) {
        std::stable_sort(g.widgets.begin(), g.widgets.end(), [](const Found& a, const Found& b) {
            return a.widget->depth() != b.widget->depth() ? a.widget->depth() < b.widget->depth() : a.order < b.order;
        });
        Affine2 rootToScreen = g.root->RootToScreen();
        const float pixelScale = g.root->pixelScale();
        std::vector<std::shared_ptr<UIDrawCall>> calls;
        for (const Found& found : g.widgets) {
            UIWidget* w = found.widget;
            DrawItem item;
            item.widget = w;
            item.panel = g.panel;
            item.root = g.root;
            item.toScreen = rootToScreen * found.toRoot;
            item.parentAlpha = found.parentAlpha;
            item.finalAlpha = w->alpha() * item.parentAlpha;
            item.pixelScale = pixelScale;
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
    // Hit testing needs the widgets alone, and only a full build numbers the queues.
    if (recordDrawCalls) {
        NumberQueues(list.items_);
        list.items_ = Interleave(std::move(list.items_), c.renderers);
    }
    return list;
}

}  // namespace prelude
