#pragma once
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/image/Half.h"
#include "engine/image/Image.h"

namespace prelude {

enum class RenderTextureFormat {
    ARGB32,     // 8 bits a channel, what the screen shows
    ARGBFloat,  // a float a channel: values above 1 survive, for effects that work on brightness
    ARGBHalf,   // a half-float a channel: the same at half the memory, precise to 1/2048 of a value
};

// A picture the renderer draws into: a camera's image, a level of an effect's chain, the frame
// shown. Rows run top to bottom; colours are straight (not premultiplied) RGBA.
class RenderTexture {
public:
    RenderTexture(int width, int height, RenderTextureFormat format = RenderTextureFormat::ARGB32);

    // A float texture that holds only some rows of a picture of that size at a time, each at its
    // place in the picture, so that whatever draws into the picture draws a band of it alike.
    static RenderTexture Band(int width, int height, int rows);
    // Its rows stand for rows first, first + 1, … of the picture from now on (their contents are
    // what was there).
    void HoldRows(int first);
    int firstRow() const { return firstRow_; }

    int width() const { return width_; }
    int height() const { return height_; }
    RenderTextureFormat format() const { return format_; }
    bool isFloat() const { return format_ == RenderTextureFormat::ARGBFloat; }
    bool isHalf() const { return format_ == RenderTextureFormat::ARGBHalf; }

    // The pixels of an ARGB32 texture.
    Image& image() { return image_; }
    const Image& image() const { return image_; }
    // Row y of an ARGBFloat texture: width × 4 floats.
    float* FloatRow(int y) { return floats_.data() + std::size_t(y - firstRow_) * std::size_t(width_) * 4; }
    const float* FloatRow(int y) const { return floats_.data() + std::size_t(y - firstRow_) * std::size_t(width_) * 4; }
    // Row y of an ARGBHalf texture: width × 4 halves.
    Half* HalfRow(int y) { return halves_.data() + std::size_t(y) * std::size_t(width_) * 4; }
    const Half* HalfRow(int y) const { return halves_.data() + std::size_t(y) * std::size_t(width_) * 4; }

    // The pixel as 0..1 floats (an ARGBFloat or ARGBHalf texture may hold more than 1).
    Color GetPixel(int x, int y) const;
    void Clear(Color color);
    // Rows y0 … y1 − 1 only.
    void ClearRows(Color color, int y0, int y1);

    // ---- the pool of temporary textures ----
    // Effects take the textures of a frame here and give them back within it, so that nothing is
    // allocated once the sizes repeat. A texture given back is kept for the next request of its
    // size and format; the pool keeps only the most recent few.
    static RenderTexture* GetTemporary(int width, int height, int depthBuffer = 0,
                                       RenderTextureFormat format = RenderTextureFormat::ARGB32);
    static void ReleaseTemporary(RenderTexture* texture);
    // Taken and not yet given back.
    static int temporaryCount();
    // The sizes of the textures given back and kept, oldest first.
    static std::vector<std::pair<int, int>> pooledSizes();

private:
    int width_, height_;
    int firstRow_ = 0;
    RenderTextureFormat format_;
    Image image_;
    std::vector<float> floats_;
    std::vector<Half> halves_;
};

}  // namespace prelude
