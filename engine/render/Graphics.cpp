/*
 * Runs one shader pass from a source into a destination, or copies the picture when there is no
 * shader: as raw bytes where size and format allow, otherwise row by row through floats.
 */
#include "engine/render/Graphics.h"

#include <cstring>

#include "engine/image/Texture.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Resample.h"
#include "engine/render/Shader.h"

namespace prelude::Graphics {

namespace {

void Copy(const RenderTexture& source, RenderTexture& destination) {
    const bool sameSize = source.width() == destination.width() && source.height() == destination.height();
    const auto bytes = RenderTextureFormat::ARGB32;
    if (sameSize && source.format() == bytes && destination.format() == bytes) {
        std::memcpy(destination.image().data(), source.image().data(), source.image().byteSize());
        return;
    }
    // Rows travel as floats, so this one loop both resizes and converts between formats; at equal
    // sizes the sampling points fall on the source's own pixels.
    BilinearRows rows(source, destination.width(), destination.height());
    for (int y = 0; y < destination.height(); ++y) WriteRow(destination, y, rows.Row(y));
}

}  // namespace

void Blit(const RenderTexture& source, RenderTexture& destination, const Material* material, int pass) {
    if (!material || !material->shader()) {
        Copy(source, destination);
        return;
    }
    material->shader()->pass(pass).run(source, destination, *material);
}

}  // namespace prelude::Graphics
