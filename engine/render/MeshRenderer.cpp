/*
 * Holds a triangle mesh as plain arrays and turns it into separate coloured triangles each time it
 * is asked to fill them.
 */
#include "engine/render/MeshRenderer.h"

namespace prelude {

void MeshRenderer::SetMesh(std::vector<Vec2> vertices, std::vector<Color> colors, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    colors_ = std::move(colors);
    triangles_ = std::move(triangles);
    MarkChanged();
}

void MeshRenderer::FillTriangles(std::vector<RenderTriangle>& out) const {
    const Color tint = MaterialColor();
    const auto count = int(vertices_.size());
    // Indices left over after the last full group of three are ignored: 7 indices give two
    // triangles.
    for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        RenderTriangle tri;
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            const int i = triangles_[t + std::size_t(k)];
            // One bad index drops the whole triangle, before the index is used to read a vertex.
            if (i < 0 || i >= count) {
                valid = false;
                break;
            }
            tri.corner[k] = vertices_[std::size_t(i)];
            tri.color[k] = (std::size_t(i) < colors_.size() ? colors_[std::size_t(i)] : Color{}) * tint;
        }
        if (valid) out.push_back(tri);
    }
}

}  // namespace prelude
