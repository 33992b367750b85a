#pragma once

namespace prelude {

class Material;
class RenderTexture;

namespace Graphics {
// Draws `source` into the whole of `destination` through one pass of the material's shader.
// Without a material (or a shader) the source is copied, resized bilinearly when the sizes
// differ. A pass the shader does not have is an error (std::out_of_range).
void Blit(const RenderTexture& source, RenderTexture& destination, const Material* material = nullptr, int pass = 0);
}  // namespace Graphics

}  // namespace prelude
