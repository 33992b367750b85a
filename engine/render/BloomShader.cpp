#include "engine/render/BloomShader.h"

#include <algorithm>

#include "engine/image/Texture.h"
#include "engine/render/Float4.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Resample.h"
#include "engine/render/RowMath.h"
#include "engine/render/RowWorkers.h"
#include "engine/render/StageKernels.h"

namespace prelude {
namespace {

// Every pass computes each destination row from the source alone (and, in place, from the same row
// of the destination), so runs of rows are worked on by the row workers at once.
constexpr int kRunRows = 16;

template <class Rows>
void EachRun(const RenderTexture& destination, Rows rows) {
    rowworkers::RunRows(destination.height(), kRunRows, rows);
}

// The box down-sampling through the threshold: only what is brighter passes, without alpha, so
// that the bloom added to a picture leaves the picture's alpha as it is.
void PrefilterRows(const RenderTexture& source, RenderTexture& destination, const Material& m, int y0, int y1) {
    static const int filterId = Shader::PropertyToID("_Filter");
    const Vec4 f = m.GetVector(filterId);
    const float filter[4] = {f.x, f.y, f.z, f.w};
    BoxDownRows box(source, destination.width(), destination.height());
    RowWriter out(destination);
    for (int y = y0; y < y1; ++y) {
        stagekernels::Best().prefilter(out.Begin(y), box.Row(y), destination.width(), filter);
        out.Commit(y);
    }
}

void BoxDownPrefilter(const RenderTexture& source, RenderTexture& destination, const Material& m) {
    EachRun(destination, [&](int y0, int y1) { PrefilterRows(source, destination, m, y0, y1); });
}

void BoxDown(const RenderTexture& source, RenderTexture& destination, const Material&) {
    EachRun(destination, [&](int y0, int y1) {
        BoxDownRows box(source, destination.width(), destination.height());
        for (int y = y0; y < y1; ++y) WriteRow(destination, y, box.Row(y));
    });
}

// The destination's rows are read before they are written (row y from row y alone), so a float
// destination is worked on in place.
void BoxUp(const RenderTexture& source, RenderTexture& destination, const Material&) {
    EachRun(destination, [&](int y0, int y1) {
        BilinearRows up(source, destination.width(), destination.height());
        RowReader current(destination);
        RowWriter out(destination);
        for (int y = y0; y < y1; ++y) {
            const float* add = up.Row(y);
            const float* was = current.Row(y);
            rowmath::Add(out.Begin(y), was, add, 4 * destination.width());
            out.Commit(y);
        }
    });
}

float Intensity(const Material& m) {
    static const int intensityId = Shader::PropertyToID("_Intensity");
    return m.GetFloat(intensityId);
}

void ApplyBloom(const RenderTexture& source, RenderTexture& destination, const Material& m) {
    static const int sourceTexId = Shader::PropertyToID("_SourceTex");
    const RenderTexture* image = m.GetTexture(sourceTexId);
    if (!image) image = &destination;  // nothing to add to: the bloom goes onto what is there
    const float intensity = Intensity(m);
    // The image is read at the destination's size (as it is, when the sizes match).
    const bool sameSize = image->width() == destination.width() && image->height() == destination.height();
    const bool doubled = destination.width() == 2 * source.width();
    EachRun(destination, [&](int y0, int y1) {
        BilinearRows up(source, destination.width(), destination.height());
        RowReader direct(*image);
        if (sameSize && doubled && destination.format() == RenderTextureFormat::ARGB32) {
            // The common case, a picture for the screen: enlarged, added and made bytes in one loop.
            const stagekernels::Table& kernels = stagekernels::Best();
            for (int y = y0; y < y1; ++y) {
                std::uint8_t* out = destination.image().At(0, y);
                if (image->format() == RenderTextureFormat::ARGB32)
                    kernels.addDoubledOntoBytes(out, image->image().At(0, y), up.Mixed(y), source.width(), intensity);
                else
                    kernels.addDoubledBytes(out, direct.Row(y), up.Mixed(y), source.width(), intensity);
            }
            return;
        }
        BilinearRows scaled(*image, destination.width(), destination.height());
        RowWriter out(destination);
        for (int y = y0; y < y1; ++y) {
            const float* bloom = up.Row(y);
            const float* base = sameSize ? direct.Row(y) : scaled.Row(y);
            rowmath::MulAdd(out.Begin(y), base, bloom, intensity, 4 * destination.width());
            out.Commit(y);
        }
    });
}

void DebugBloom(const RenderTexture& source, RenderTexture& destination, const Material& m) {
    const Float4 intensity(Intensity(m)), opaque(0, 0, 0, 1);
    EachRun(destination, [&](int y0, int y1) {
        BilinearRows up(source, destination.width(), destination.height());
        RowWriter out(destination);
        for (int y = y0; y < y1; ++y) {
            const float* bloom = up.Row(y);
            float* row = out.Begin(y);
            for (int x = 0; x < 4 * destination.width(); x += 4)
                Float4::Select<8>(Float4::Load(bloom + x) * intensity, opaque).Store(row + x);
            out.Commit(y);
        }
    });
}

}  // namespace

const std::shared_ptr<const Shader>& BloomShader() {
    static const auto shader = std::make_shared<const Shader>("Hidden/Bloom", std::vector<Shader::Pass>{
                                                                                   {"BoxDownPrefilter", BoxDownPrefilter},
                                                                                   {"BoxDown", BoxDown},
                                                                                   {"BoxUp", BoxUp},
                                                                                   {"ApplyBloom", ApplyBloom},
                                                                                   {"DebugBloom", DebugBloom},
                                                                               });
    return shader;
}

void BoxDownPrefilterBand(const RenderTexture& band, int y0, int y1, RenderTexture& destination, RenderTexture& base,
                          const Material& m) {
    PrefilterRows(band, destination, m, y0 / 2, std::min(y1 / 2, destination.height()));
    for (int y = y0; y < y1; ++y) WriteRow(base, y, band.FloatRow(y));
}

}  // namespace prelude
