#pragma once
#include "toolkit/core/UIGeometry.h"

namespace prelude {

// Adds the part of `quad` inside the widget's draw region (fractions of `widgetRect`), cutting
// its source rectangle in proportion so a partly drawn picture is cropped, not squeezed.
void AddClipped(UIGeometry& out, UIQuad quad, const RectF& widgetRect, const RectF& region);

}  // namespace prelude
