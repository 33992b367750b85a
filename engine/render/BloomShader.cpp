#include "engine/render/BloomShader.h"

#include "engine/image/Texture.h"
#include "engine/render/Float4.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Resample.h"
#include "engine/render/RowMath.h"
#include "engine/render/StageKernels.h"

namespace prelude {
namespace {

// Keeps what is brighter than the threshold, with a quadratic knee below it so that bloom fades
// in rather than switching on at one brightness. The bloom carries no alpha: added to a picture
// it leaves the picture's alpha as it is.
struct Prefilter {
    Float4 threshold, kneeStart, kneeWidth, kneeScale;
    explicit Prefilter(Vec4 f) : threshold(f.x), kneeStart(f.y), kneeWidth(f.z), kneeScale(f.w) {}

    Float4 operator()(Float4 c) const {
        const Float4 brightness = c.MaxRgb();
        Float4 soft = Min(Max(brightness - kneeStart, Float4(0.0f)), kneeWidth);
        soft = soft * soft * kneeScale;
        const Float4 contribution = Max(Max(soft, brightness - threshold), Float4(0.0f));
        return Float4::Select<8>(c * (contribution / Max(brightness, Float4(0.00001f))), Float4(0.0f));
    }
};

void BoxDownPrefilter(const RenderTexture& source, RenderTexture& destination, const Material& m) {
    static const int filterId = Shader::PropertyToID("_Filter");
    const Prefilter prefilter(m.GetVector(filterId));
    BoxDownRows box(source, destination.width(), destination.height());
    RowWriter out(destination);
    for (int y = 0; y < destination.height(); ++y) {
        const float* in = box.Row(y);
        float* row = out.Begin(y);
        for (int x = 0; x < 4 * destination.width(); x += 4) prefilter(Float4::Load(in + x)).Store(row + x);
        out.Commit(y);
    }
}

void BoxDown(const RenderTexture& source, RenderTexture& destination, const Material&) {
    BoxDownRows box(source, destination.width(), destination.height());
    for (int y = 0; y < destination.height(); ++y) WriteRow(destination, y, box.Row(y));
}

// The destination's rows are read before they are written (row y from row y alone), so a float
// destination is worked on in place.
void BoxUp(const RenderTexture& source, RenderTexture& destination, const Material&) {
    BilinearRows up(source, destination.width(), destination.height());
    RowReader current(destination);
    RowWriter out(destination);
    for (int y = 0; y < destination.height(); ++y) {
        const float* add = up.Row(y);
        const float* was = current.Row(y);
        rowmath::Add(out.Begin(y), was, add, 4 * destination.width());
        out.Commit(y);
    }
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
    BilinearRows up(source, destination.width(), destination.height());
    // The image is read at the destination's size (as it is, when the sizes match).
    const bool sameSize = image->width() == destination.width() && image->height() == destination.height();
    RowReader direct(*image);
    BilinearRows scaled(*image, destination.width(), destination.height());
    if (sameSize && up.doubled() && destination.format() == RenderTextureFormat::ARGB32) {
        // The common case, a picture for the screen: enlarged, added and made bytes in one loop.
        const auto addDoubledBytes = stagekernels::Best().addDoubledBytes;
        for (int y = 0; y < destination.height(); ++y)
            addDoubledBytes(destination.image().At(0, y), direct.Row(y), up.Mixed(y), source.width(), intensity);
        return;
    }
    RowWriter out(destination);
    for (int y = 0; y < destination.height(); ++y) {
        const float* bloom = up.Row(y);
        const float* base = sameSize ? direct.Row(y) : scaled.Row(y);
        rowmath::MulAdd(out.Begin(y), base, bloom, intensity, 4 * destination.width());
        out.Commit(y);
    }
}

void DebugBloom(const RenderTexture& source, RenderTexture& destination, const Material& m) {
    const Float4 intensity(Intensity(m)), opaque(0, 0, 0, 1);
    BilinearRows up(source, destination.width(), destination.height());
    RowWriter out(destination);
    for (int y = 0; y < destination.height(); ++y) {
        const float* bloom = up.Row(y);
        float* row = out.Begin(y);
        for (int x = 0; x < 4 * destination.width(); x += 4) Float4::Select<8>(Float4::Load(bloom + x) * intensity, opaque).Store(row + x);
        out.Commit(y);
    }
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

}  // namespace prelude
