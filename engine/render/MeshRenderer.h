#pragma once
#include <vector>

#include "engine/render/Renderer.h"

namespace prelude {

// One triangle of a mesh, in its object's local space (y up), with a colour at each corner.
struct RenderTriangle {
    Vec2 corner[3];
    Color color[3];
};

// A mesh of coloured triangles on the stage (hills, roofs, light shafts): `vertices` with a colour
// each (white where `colors` is shorter), three indices a triangle in `triangles`. A triangle that
// names a vertex the mesh does not have is left out. Cameras draw meshes; a UI draws only
// pictures, so a mesh inside a UI shows nothing.
class MeshRenderer : public Renderer {
public:
    static void DescribeFields(auto& f) {
        DescribeRendererFields(f);
        f("vertices", &MeshRenderer::vertices_)("colors", &MeshRenderer::colors_)("triangles", &MeshRenderer::triangles_);
    }

    void SetMesh(std::vector<Vec2> vertices, std::vector<Color> colors, std::vector<int> triangles);

    void FillQuads(std::vector<RenderQuad>&) const override {}
    void FillTriangles(std::vector<RenderTriangle>& out) const override;
    bool hasContent() const override { return triangles_.size() >= 3 && !vertices_.empty(); }

private:
    std::vector<Vec2> vertices_;
    std::vector<Color> colors_;
    std::vector<int> triangles_;
};

}  // namespace prelude
