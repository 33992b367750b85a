#pragma once
#include "toolkit/tweeners/UITweener.h"

namespace prelude {

class UIRect;

// Alpha of the widget (or else the panel) on the tweener's object.
class TweenAlpha : public UITweener {
public:
    float from = 1;
    float to = 1;
    static void DescribeFields(auto& f) {
        DescribeTweenerFields(f);
        f("from", &TweenAlpha::from)("to", &TweenAlpha::to);
    }
    float value() const;
    void set_value(float alpha);
    // Starts a fade of the object from its present alpha, adding the tweener when missing.
    static TweenAlpha* Begin(SceneObject* object, float duration, float alpha);

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    UIRect* Target() const;
};

// Local position of the tweener's object.
class TweenPosition : public UITweener {
public:
    Vec3 from{};
    Vec3 to{};
    static void DescribeFields(auto& f) {
        DescribeTweenerFields(f);
        f("from", &TweenPosition::from)("to", &TweenPosition::to);
    }
    Vec3 value() const;
    void set_value(Vec3 position);
    static TweenPosition* Begin(SceneObject* object, float duration, Vec3 position);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// Local scale of the tweener's object.
class TweenScale : public UITweener {
public:
    Vec3 from = Vec3::One();
    Vec3 to = Vec3::One();
    static void DescribeFields(auto& f) {
        DescribeTweenerFields(f);
        f("from", &TweenScale::from)("to", &TweenScale::to);
    }
    Vec3 value() const;
    void set_value(Vec3 scale);
    static TweenScale* Begin(SceneObject* object, float duration, Vec3 scale);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

// Colour (alpha included) of the widget on the tweener's object.
class TweenColor : public UITweener {
public:
    Color from{};
    Color to{};
    static void DescribeFields(auto& f) {
        DescribeTweenerFields(f);
        f("from", &TweenColor::from)("to", &TweenColor::to);
    }
    Color value() const;
    void set_value(Color color);
    static TweenColor* Begin(SceneObject* object, float duration, Color color);

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

}  // namespace prelude
