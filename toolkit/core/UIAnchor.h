#pragma once
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace prelude {

// One edge of a widget tied to another object: the edge sits at `relative` across the target
// (0 its left or bottom edge, 0.5 its centre, 1 its right or top edge) plus `absolute` UI units.
// Offsets are whole units; callers that halve a width truncate toward zero themselves.
struct UIAnchor {
    Ref<SceneObject> target;
    float relative = 0;
    int absolute = 0;

    bool isSet() const { return bool(target); }
    void Set(SceneObject* t, float rel, int abs) {
        target = t;
        relative = rel;
        absolute = abs;
    }
};

// {"target": {"ref": "UI Root"}, "relative": 0, "absolute": 0}
template <>
struct FieldCodec<UIAnchor> {
    static void Load(UIAnchor& out, const Json& j, LoadContext& ctx);
    static Json Save(const UIAnchor& a, SaveContext& ctx);
};

}  // namespace prelude
