/*
 * Reads and writes one widget edge's anchor as JSON, where null stands for an edge tied to
 * nothing.
 */
#include "toolkit/core/UIAnchor.h"

#include "engine/core/FieldCodecs.h"

namespace prelude {

void FieldCodec<UIAnchor>::Load(UIAnchor& out, const Json& j, LoadContext& ctx) {
    if (j.is_null()) {
        out = {};
        return;
    }
    if (!j.is_object()) ctx.Fail("an anchor is {\"target\": {\"ref\": ...}, \"relative\": 0..1, \"absolute\": units}");
    // A key left out keeps the value `out` already holds.
    if (auto it = j.find("relative"); it != j.end()) FieldCodec<float>::Load(out.relative, *it, ctx);
    if (auto it = j.find("absolute"); it != j.end()) FieldCodec<int>::Load(out.absolute, *it, ctx);
    if (auto it = j.find("target"); it != j.end()) FieldCodec<Ref<SceneObject>>::Load(out.target, *it, ctx);
}

Json FieldCodec<UIAnchor>::Save(const UIAnchor& a, SaveContext& ctx) {
    // Without a target the offsets are dropped: such an anchor is saved as null and loads back as
    // the default.
    if (!a.target) return Json();
    return Json{{"target", FieldCodec<Ref<SceneObject>>::Save(a.target, ctx)}, {"relative", a.relative}, {"absolute", a.absolute}};
}

}  // namespace prelude
