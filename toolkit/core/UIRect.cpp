#include "toolkit/core/UIRect.h"

#include "engine/core/SceneObject.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

UIRect* UIRect::RectOf(const SceneObject& object) {
    if (auto* w = object.GetComponent<UIWidget>()) return w;
    return object.GetComponent<UIPanel>();
}

UIRect* UIRect::parentRect() const {
    const SceneObject* o = sceneObject();
    if (!o) return nullptr;
    if (dynamic_cast<const UIWidget*>(this))
        if (auto* panel = o->GetComponent<UIPanel>()) return panel;
    for (const SceneObject* p = o->parent(); p; p = p->parent())
        if (UIRect* r = RectOf(*p)) return r;
    return nullptr;
}

float UIRect::parentAlpha() const {
    float a = 1;
    for (const UIRect* r = parentRect(); r; r = r->parentRect()) a *= r->alpha();
    return a;
}

}  // namespace prelude
