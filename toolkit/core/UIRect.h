#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "toolkit/core/Geometry.h"

namespace prelude {

// What widgets and panels share: an alpha that multiplies into everything drawn below them.
//
// The alpha a widget is drawn with is its own times that of the nearest rect above it: a panel on
// the widget's own object, else the widget (or, failing that, the panel) of the nearest ancestor
// object that has one. So fading a dialog's root widget fades the whole dialog, nested panels
// included.
class UIRect : public Component {
public:
    virtual float alpha() const = 0;
    virtual void set_alpha(float alpha) = 0;

    float finalAlpha() const { return alpha() * parentAlpha(); }
    // The alpha inherited from above, without this rect's own.
    float parentAlpha() const;
    // The rect this one inherits its alpha from; none at the top.
    UIRect* parentRect() const;

    // The rect of an object as seen from below it: its widget, else its panel.
    static UIRect* RectOf(const SceneObject& object);

    // A widget rather than a panel: found without a failing cast, which costs a string compare
    // per base class and would be paid for every widget every frame.
    virtual bool isWidget() const = 0;

    // Changes whenever a widget or a panel changes what it draws or how it is ordered, so that
    // what is built from them (the draw list) is built again only then.
    static std::uint64_t changeCount();

protected:
    static void NoteChange();
};

}  // namespace prelude
