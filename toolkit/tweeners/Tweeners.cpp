/*
 * Four tweeners that each write an interpolated value to one property of their object. Begin
 * fetches or adds the component and starts it through BeginOn, then takes the present value as the
 * start and the argument as the goal. From there the base class's Update drives OnUpdate, which
 * interpolates between the two and stores the result through set_value.
 */
#include "toolkit/tweeners/Tweeners.h"

#include "engine/core/SceneObject.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIWidget.h"

namespace prelude {
namespace {

// Returns null for a null object, which the callers test for. A tweener already on the object is
// reused, so its ease, style, delay and onFinished handlers carry over into the new run.
template <class T>
T* BeginOn(SceneObject* object, float duration) {
    if (!object) return nullptr;
    T* t = object->GetComponent<T>();
    if (!t) t = object->AddComponent<T>();
    t->duration = duration;
    t->set_tweenFactor(0);
    t->PlayForward();
    return t;
}

Color LerpColor(Color a, Color b, float t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)}; }

}  // namespace

UIRect* TweenAlpha::Target() const { return UIRect::RectOf(*sceneObject()); }
// Without a rect the alpha reads as 1 and setting it does nothing.
float TweenAlpha::value() const {
    UIRect* r = Target();
    return r ? r->alpha() : 1;
}
void TweenAlpha::set_value(float alpha) {
    if (UIRect* r = Target()) r->set_alpha(alpha);
}
void TweenAlpha::OnUpdate(float f, bool) { set_value(Lerp(from, to, f)); }
TweenAlpha* TweenAlpha::Begin(SceneObject* object, float duration, float alpha) {
    auto* t = BeginOn<TweenAlpha>(object, duration);
    if (t) {
        // Starting from the present value avoids a jump when an earlier tween is cut short: a fade
        // caught at 0.5 goes on from 0.5.
        t->from = t->value();
        t->to = alpha;
        // Shows the goal at once for a zero duration. Sample only applies the value; ending the
        // tween and running onFinished stay with Update.
        if (duration <= 0) t->Sample(1, true);
    }
    return t;
}

// Position belongs to the scene object itself, so there is no component to look up.
Vec3 TweenPosition::value() const { return sceneObject()->localPosition(); }
void TweenPosition::set_value(Vec3 p) { sceneObject()->set_localPosition(p); }
void TweenPosition::OnUpdate(float f, bool) { set_value(Lerp(from, to, f)); }
TweenPosition* TweenPosition::Begin(SceneObject* object, float duration, Vec3 position) {
    auto* t = BeginOn<TweenPosition>(object, duration);
    if (t) {
        t->from = t->value();
        t->to = position;
        if (duration <= 0) t->Sample(1, true);
    }
    return t;
}

Vec3 TweenScale::value() const { return sceneObject()->localScale(); }
void TweenScale::set_value(Vec3 s) { sceneObject()->set_localScale(s); }
void TweenScale::OnUpdate(float f, bool) { set_value(Lerp(from, to, f)); }
TweenScale* TweenScale::Begin(SceneObject* object, float duration, Vec3 scale) {
    auto* t = BeginOn<TweenScale>(object, duration);
    if (t) {
        t->from = t->value();
        t->to = scale;
        if (duration <= 0) t->Sample(1, true);
    }
    return t;
}

Color TweenColor::value() const {
    auto* w = sceneObject()->GetComponent<UIWidget>();
    return w ? w->color() : Color{};
}
void TweenColor::set_value(Color c) {
    if (auto* w = sceneObject()->GetComponent<UIWidget>()) w->set_color(c);
}
void TweenColor::OnUpdate(float f, bool) { set_value(LerpColor(from, to, f)); }
TweenColor* TweenColor::Begin(SceneObject* object, float duration, Color color) {
    auto* t = BeginOn<TweenColor>(object, duration);
    if (t) {
        t->from = t->value();
        t->to = color;
        if (duration <= 0) t->Sample(1, true);
    }
    return t;
}

}  // namespace prelude
