/*
 * Stateless UI helpers: a screen-shape test, a recursive depth shift and a loader that fills a
 * texture widget. The key overload fetches from the bundle cache and passes the result to the
 * asset overload, whose run-time type decides what is set.
 */
#include "framework/ui/TUIHelperMain.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/image/Texture.h"
#include "framework/assets/AssetBundleCache.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude {

bool TUIHelperMain::IsWideScreen() {
    // 2340 x 1080 gives about 2.1667 and is wide; 1920 x 1080 gives about 1.78 and is not.
    const ScreenState& screen = World::Current().screen();
    if (screen.height <= 0) return false;  // a minimised window has no shape to fit
    // Compared in single precision: a ratio that is exactly the threshold is not wide.
    return static_cast<float>(screen.width) / static_cast<float>(screen.height) > kWideScreenRatio;
}

void TUIHelperMain::AddDepth(SceneObject* target, int addPanel, int addWidget, bool isFirst) {
    if (!target || !target->IsAlive()) return;
    if (addPanel > 0)
        if (auto* panel = target->GetComponent<UIPanel>()) panel->set_depth(panel->depth() + addPanel);
    if (addWidget > 0)
        if (auto* widget = target->GetComponent<UIWidget>()) widget->set_depth(widget->depth() + addWidget);
    // Every level gets the same amounts, so the order inside the tree is kept. The shift is
    // relative: a second call adds it again.
    for (SceneObject* child : target->children()) AddDepth(child, addPanel, addWidget, isFirst);
}

void TUIHelperMain::LoadTexture(UITexture* widget, const std::shared_ptr<Resource>& asset) {
    if (!widget || !asset) return;
    if (auto texture = std::dynamic_pointer_cast<Texture>(asset)) {
        widget->set_mainTexture(std::move(texture));
    } else if (auto material = std::dynamic_pointer_cast<Material>(asset)) {
        widget->set_material(std::move(material));
    }
}

void TUIHelperMain::LoadTexture(UITexture* widget, const std::string& key) {
    if (widget) LoadTexture(widget, AssetBundleCache::Instance()->Get(key, true));
}

}  // namespace prelude
