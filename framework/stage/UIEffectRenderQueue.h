#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/Renderer.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

// Keeps an effect placed inside the UI (particles, sprites) drawn right above a chosen widget: the
// widget's draw call's render queue, plus renderQOffset, goes onto the effect's materials, and
// the call's sorting order onto its renderers. The renderers are those of the object and its
// children (inactive ones too) on the first frame; renderers added later are not followed.
class UIEffectRenderQueue : public Component {
public:
    Ref<UIWidget> targetWidget;
    int renderQOffset = 0;
    std::vector<Ref<Renderer>> renderers;
    bool isTargetChange = true;

    static void DescribeFields(auto& f) {
        f("targetWidget", &UIEffectRenderQueue::targetWidget)("renderQOffset", &UIEffectRenderQueue::renderQOffset)(
            "isTargetChange", &UIEffectRenderQueue::isTargetChange);
    }

protected:
    void Start() override;
    // Follows the draw calls of the frame drawn last; what it changes shows from the next frame.
    void LateUpdate() override;
};

}  // namespace prelude
