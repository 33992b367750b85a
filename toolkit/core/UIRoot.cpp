/*
 * Computes the scale between UI units and screen pixels, and keeps a list of the enabled roots
 * shared by all worlds. Enabling adds a root and disabling removes it; EnabledRoots then picks out
 * one world's roots and sorts them.
 */
#include "toolkit/core/UIRoot.h"

#include <algorithm>

#include "engine/core/StaticState.h"
#include "engine/core/World.h"

namespace prelude {

float UIRoot::pixelScale() const {
    const ScreenState& screen = world().screen();
    float sw = float(std::max(screen.width, 1)), sh = float(std::max(screen.height, 1));
    // For a 1280×720 design, a 2400×1080 screen gives 1.875 by width and 1.5 by height; when
    // fitting both, the smaller keeps the whole design visible. Sizes below 1 count as 1, so the
    // scale is never zero.
    float byWidth = sw / float(std::max(manualWidth, 1));
    float byHeight = sh / float(std::max(manualHeight, 1));
    if (fitWidth && fitHeight) return std::min(byWidth, byHeight);
    if (fitWidth) return byWidth;
    return byHeight;
}

float UIRoot::activeWidth() const { return float(world().screen().width) / pixelScale(); }
float UIRoot::activeHeight() const { return float(world().screen().height) / pixelScale(); }

RectF UIRoot::screenRect() const {
    float w = activeWidth(), h = activeHeight();
    return {-w / 2, -h / 2, w / 2, h / 2};
}

Affine2 UIRoot::RootToScreen() const {
    const ScreenState& screen = world().screen();
    float s = pixelScale();
    // y is negated because pixels count downwards: on a 1280×720 screen at scale 1, y = 360 lands
    // on pixel row 0.
    return {s, 0, 0, -s, float(screen.width) / 2, float(screen.height) / 2};
}

namespace {

std::vector<Ref<UIRoot>>& Enabled() {
    static std::vector<Ref<UIRoot>> roots;
    static StaticReset reset([] { roots.clear(); });
    return roots;
}

}  // namespace

std::uint64_t UIRoot::NextMade() {
    static std::uint64_t made = 0;
    return ++made;
}

void UIRoot::OnEnable() { Enabled().emplace_back(this); }

void UIRoot::OnDisable() {
    std::erase_if(Enabled(), [this](const Ref<UIRoot>& r) { return !r || r.Get() == this; });
}

void UIRoot::EnabledRoots(const World& world, std::vector<UIRoot*>& out) {
    out.clear();
    auto& roots = Enabled();
    // Dead references must go first, since the loop below dereferences each one.
    std::erase_if(roots, [](const Ref<UIRoot>& r) { return !r; });
    for (const Ref<UIRoot>& r : roots)
        if (&r->world() == &world) out.push_back(r.Get());
    // A root enabled again was appended at the end; its creation number restores its place.
    std::sort(out.begin(), out.end(), [](const UIRoot* a, const UIRoot* b) { return a->made_ < b->made_; });
}

UIRoot* UIRoot::Find(const SceneObject* object) { return object ? object->GetComponentInParent<UIRoot>() : nullptr; }

}  // namespace prelude
