/*
 * Finds the rect that another inherits its alpha from, multiplies alphas up that chain, and keeps
 * one change counter shared by all widgets and panels.
 */
#include "toolkit/core/UIRect.h"

#include "engine/core/SceneObject.h"

namespace prelude {
namespace {
std::uint64_t changes = 0;
}  // namespace

std::uint64_t UIRect::changeCount() { return changes; }
void UIRect::NoteChange() { ++changes; }

UIRect* UIRect::RectOf(const SceneObject& object) {
    UIRect* panel = nullptr;
    for (auto& c : object.components())
        if (c->IsAlive())
            if (auto* r = dynamic_cast<UIRect*>(c.get())) {
                // A widget wins wherever it stands among the components; a panel is only
                // remembered until the list ends.
                if (r->isWidget()) return r;
                if (!panel) panel = r;
            }
    return panel;
}

UIRect* UIRect::parentRect() const {
    const SceneObject* o = sceneObject();
    if (!o) return nullptr;
    // A panel skips this step, so a widget and a panel on one object never become each other's
    // parent.
    if (isWidget())
        for (auto& c : o->components())
            if (auto* r = c->IsAlive() ? dynamic_cast<UIRect*>(c.get()) : nullptr; r && !r->isWidget()) return r;
    for (const SceneObject* p = o->parent(); p; p = p->parent())
        if (UIRect* r = RectOf(*p)) return r;
    return nullptr;
}

float UIRect::parentAlpha() const {
    float a = 1;
    // Two parents at 0.5 each give 0.25.
    for (const UIRect* r = parentRect(); r; r = r->parentRect()) a *= r->alpha();
    return a;
}

}  // namespace prelude
