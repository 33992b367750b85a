#include "toolkit/render/UIRenderer.h"

#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/render/Raster.h"

namespace prelude {

void UIRenderer::Render(const DrawList& list, Image& target, Color background) {
    target.Fill(background);
    for (const DrawItem& item : list.items()) {
        if (item.finalAlpha <= 0.001f || !item.widget->IsAlive() || !item.widget->hasContent()) continue;
        quads_.clear();
        GeometryContext ctx{item.root->pixelScale(), item.finalAlpha, item.parentAlpha};
        item.widget->FillGeometry(quads_, ctx);
        for (const UIQuad& q : quads_) DrawQuad(target, item.toScreen, q);
    }
}

}  // namespace prelude
