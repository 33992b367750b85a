#pragma once
#include <cstdint>

#include "engine/core/Component.h"

namespace prelude {

class RenderTexture;
enum class RenderTextureFormat;
struct BloomSettings;

// A post-process on a camera's object: after the camera has drawn its picture, each enabled
// effect in component order turns its source into its destination (the last one's destination
// is the camera's output).
class ImageEffect : public Component {
public:
    virtual void OnRenderImage(const RenderTexture& source, RenderTexture& destination) = 0;
    // Changes whenever a setting that shapes the picture changes, so that a camera whose stage is
    // still draws again only then.
    virtual std::uint64_t settingsKey() const = 0;
    // A bloom says how it blooms a source of that size, so that a stage back end can run the same
    // chain on its own textures; other effects answer false (and are run on RenderTextures).
    virtual bool DescribeBloom(int /*width*/, int /*height*/, BloomSettings& /*out*/) const { return false; }

    // An effect may instead take a float picture band by band as the camera draws it, while each
    // band is in the cache, so that the whole picture is never written out and read back. When
    // BeginBands answers true for a picture of that size whose result goes to a destination of that
    // format, TakeBand is given every band of rows [y0, y1), on any of the row workers' threads,
    // holding the row above and the row below as well (RenderTexture::Band); then FinishBands
    // writes the destination.
    virtual bool BeginBands(int /*width*/, int /*height*/, RenderTextureFormat /*destination*/) { return false; }
    virtual void TakeBand(const RenderTexture& /*band*/, int /*y0*/, int /*y1*/) {}
    virtual void FinishBands(RenderTexture& /*destination*/) {}
};

// Mixes one more value into a running key (for settingsKey and the like).
inline std::uint64_t MixKey(std::uint64_t key, std::uint64_t value) {
    return (key ^ value) * 0x100000001b3ull + (key >> 29);
}

}  // namespace prelude
