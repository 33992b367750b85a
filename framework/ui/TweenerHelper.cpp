/*
 * Builds alpha and position tweens on the tween runner that belongs to the current world's UI
 * system. Both builders go through Runner, and both answer an empty tween when the target is null
 * or no longer alive, so callers can pass on what they found unchecked.
 */
#include "framework/ui/TweenerHelper.h"

#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "toolkit/UISystem.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/tweeners/SceneTweenTarget.h"

namespace prelude {

namespace {
// Finding the UI system walks every object; dialogs make several tweens each, so it is kept.
Ref<UISystem> cachedSystem;
StaticReset reset([] { cachedSystem = nullptr; });
}  // namespace

TweenRunner& TweenerHelper::Runner() {
    World& world = World::Current();
    // Looked up again once the kept system has been destroyed or the current world has changed;
    // otherwise new tweens would land on another world's runner.
    if (!cachedSystem || &cachedSystem->world() != &world) cachedSystem = &UISystem::Install(world);
    return cachedSystem->tweens();
}

Tween TweenerHelper::DoUIWidgetFade(UIWidget* widget, float startAlpha, float endAlpha, float time, Ease ease) {
    if (!widget || !widget->IsAlive()) return {};
    widget->set_alpha(startAlpha);
    // The setter runs on later frames, so it holds a Ref, which tests false after the widget is
    // destroyed, and not the raw pointer.
    Ref<UIWidget> target = widget;
    Tween tween = Runner().Value(
        startAlpha, endAlpha, time,
        [target](float alpha) {
            if (target) target->set_alpha(alpha);
        },
        widget->life());
    tween.set_ease(ease);
    return tween;
}

Tween TweenerHelper::DoUIWidgetPos(SceneObject* transform, Vec3 startPosition, Vec3 endPosition, float time, Ease ease) {
    if (!transform || !transform->IsAlive()) return {};
    transform->set_localPosition(startPosition);
    Tween tween = Runner().MoveLocal(MakeTweenTarget(transform), endPosition, time);
    tween.set_ease(ease);
    return tween;
}

}  // namespace prelude
