#include "framework/stage/UIEffectRenderQueue.h"

#include "engine/core/SceneObject.h"
#include "toolkit/render/DrawList.h"

namespace prelude {

void UIEffectRenderQueue::Start() {
    renderers.clear();
    for (Renderer* r : sceneObject()->GetComponentsInChildren<Renderer>(true)) renderers.emplace_back(r);
}

void UIEffectRenderQueue::LateUpdate() {
    if (!targetWidget) return;
    auto call = targetWidget->drawCall();
    if (!call) return;
    const int queue = call->finalRenderQueue + renderQOffset;
    for (Ref<Renderer>& r : renderers) {
        if (!r || r->renderQueue() == queue) continue;
        // The queue lives on the material, which other effects may share: each renderer gets its own.
        r->materialInstance().set_renderQueue(queue);
        r->set_sortingOrder(call->sortingOrder);
    }
}

}  // namespace prelude
