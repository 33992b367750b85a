#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "toolkit/core/Geometry.h"

namespace prelude {

// The top of a UI: maps its own local space (UI units, origin at the screen's centre, y up) onto
// the screen, scaled so that the design size fits.
//
// fitWidth: the design width (manualWidth) spans the screen's width; fitHeight: the design
// height spans its height; both: whichever keeps everything visible; neither: by height. On a
// phone wider than the design (2400×1080 against 1280×720) fitting the width leaves only 576 UI
// units of height, which is why wide screens switch to fitting the height.
//
// A root defines its own screen: moving a root object does not move what it shows, and a root
// nested inside another draws its own subtree with its own scale.
class UIRoot : public Component {
public:
    bool fitWidth = false;
    bool fitHeight = true;
    int manualWidth = 1280;
    int manualHeight = 720;

    static void DescribeFields(auto& f) {
        f("fitWidth", &UIRoot::fitWidth)("fitHeight", &UIRoot::fitHeight)("manualWidth", &UIRoot::manualWidth)(
            "manualHeight", &UIRoot::manualHeight);
    }

    // Screen pixels per UI unit.
    float pixelScale() const;
    // The screen's size in UI units.
    float activeWidth() const;
    float activeHeight() const;
    // The screen as a rectangle of this root's local space.
    RectF screenRect() const;
    // Root-local space to screen pixels (origin top-left, y down).
    Affine2 RootToScreen() const;

    // The nearest root at or above the object.
    static UIRoot* Find(const SceneObject* object);
    // Every root of the world enabled on an active object, in the order the roots were made,
    // into `out`: kept as roots are enabled and disabled, so no frame scans the objects for them.
    static void EnabledRoots(const World& world, std::vector<UIRoot*>& out);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::uint64_t made_ = NextMade();
    static std::uint64_t NextMade();
};

}  // namespace prelude
