/*
 * Anchors the widget to its root with insets that match the screen's safe area, checking each
 * frame whether they still fit.
 */
#include "toolkit/core/UISafeArea.h"

#include <algorithm>
#include <cmath>

#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {

void UISafeArea::Start() { Fit(); }

void UISafeArea::Update() { Fit(); }

void UISafeArea::Fit() {
    auto* widget = sceneObject()->GetComponent<UIWidget>();
    UIRoot* root = UIRoot::Find(sceneObject());
    if (!widget || !root) return;
    const ScreenState& screen = world().screen();
    const ScreenState::Area area = screen.SafeAreaOrScreen();
    const float scale = root->pixelScale();
    // scale_ starts at 0, which no root's scale equals, so the first fit always goes through. A
    // widget that has lost its anchors is fitted again.
    if (area == fitted_ && scale == scale_ && widget->isAnchored()) return;
    fitted_ = area;
    scale_ = scale;
    // Whole UI units inward, so nothing anchored to the edges reaches into what is covered.
    auto inset = [scale](int pixels) { return int(std::ceil(float(std::max(pixels, 0)) / scale - 1e-3f)); };
    // At scale 1.5, 44 pixels become 30 units; 45 also give 30, as the small subtraction absorbs
    // rounding error. Right and top insets are negative to point inward.
    widget->SetAnchor(root->sceneObject(), 0, inset(area.x), 0, inset(area.y), 1, -inset(screen.width - area.x - area.width), 1,
                      -inset(screen.height - area.y - area.height));
}

}  // namespace prelude
