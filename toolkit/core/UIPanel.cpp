/*
 * Clamps a panel's alpha, finds the panel above an object and hands out draw calls while they are
 * current.
 */
#include "toolkit/core/UIPanel.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "toolkit/render/DrawList.h"

namespace prelude {

void UIPanel::set_alpha(float alpha) { Change(alpha_, std::clamp(alpha, 0.0f, 1.0f)); }

std::vector<std::shared_ptr<UIDrawCall>> UIPanel::drawCalls() const {
    // Calls stamped with another generation than the draw list's latest are stale.
    if (drawCallGeneration_ != DrawList::latestGeneration()) return {};
    return drawCalls_;
}

UIPanel* UIPanel::Find(const SceneObject* object) { return object ? object->GetComponentInParent<UIPanel>() : nullptr; }

}  // namespace prelude
