#include "engine/render/BloomShader.h"

#include "engine/image/Texture.h"
#include "engine/render/Float4.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Resample.h"

namespace prelude {
namespace {

// Keeps what is brighter than the threshold, with a quadratic knee below it so that bloom fades
// in rather than switching on at one brightness.
struct Prefilter {
    Float4 threshold, kneeStart, kneeWidth, kneeScale;
    explicit Prefilter(Vec4 f) : threshold(f.x), kneeStart(f.y), kneeWidth(f.z), kneeScale(f.w) {}

    Float4 operator()(Float4 c) const {
        const Float4 brightness = c.MaxRgb();
        Float4 soft = Min(Max(brightness - kneeStart, Float4(0.0f)), kneeWidth);
        soft = soft * soft * kneeScale;
        const Float4 contribution = Max(Max(soft, brightness - threshold), Float4(0.0f));
        return c * (contribution / Max(brightness, Float4(0.00001f)));
    }
};

void BoxDownPrefilter(const RenderTexture& source, RenderTexture& destination, const Material& m) {
    static const int filterId = Shader::PropertyToID("_Filter");
    const Prefilter prefilter(m.GetVector(filterId));
    BoxDownRows box(source, destination.width(), destination.height());
    std::vector<float> row(std::size_t(destination.width()) * 4);
    for (int y = 0; y < destination.height(); ++y) {
        const float* in = box.Row(y);
        for (int x = 0; x < 4 * destination.width(); x += 4) prefilter(Float4::Load(in + x)).Store(row.data() + x);
        WriteRow(destination, y, row.data());
    }
}

void BoxDown(const RenderTexture& source, RenderTexture& destination, const Material&) {
    BoxDownRows box(source, destination.width(), destination.height());
    for (int y = 0; y < destination.height(); ++y) WriteRow(destination, y, box.Row(y));
}

void BoxUp(const RenderTexture& source, RenderTexture& destination, const Material&) {
    BilinearRows up(source, destination.width(), destination.height());
    RowReader current(destination);
    std::vector<float> row(std::size_t(destination.width()) * 4);
    for (int y = 0; y < destination.height(); ++y) {
        const float* add = up.Row(y);
        const float* was = current.Row(y);
        for (int x = 0; x < 4 * destination.width(); x += 4) (Float4::Load(was + x) + Float4::Load(add + x)).Store(row.data() + x);
        WriteRow(destination, y, row.data());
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
    const Float4 intensity = Float4::Select<7>(Float4(0.0f), Float4(Intensity(m)));
    BilinearRows up(source, destination.width(), destination.height());
    // The image is read at the destination's size (as it is, when the sizes match).
    const bool sameSize = image->width() == destination.width() && image->height() == destination.height();
    RowReader direct(*image);
    BilinearRows scaled(*image, destination.width(), destination.height());
    std::vector<float> row(std::size_t(destination.width()) * 4);
    for (int y = 0; y < destination.height(); ++y) {
        const float* bloom = up.Row(y);
        const float* base = sameSize ? direct.Row(y) : scaled.Row(y);
        for (int x = 0; x < 4 * destination.width(); x += 4)
            (Float4::Load(base + x) + Float4::Load(bloom + x) * intensity).Store(row.data() + x);
        WriteRow(destination, y, row.data());
    }
}

void DebugBloom(const RenderTexture& source, RenderTexture& destination, const Material& m) {
    const Float4 intensity(Intensity(m)), opaque(0, 0, 0, 1);
    BilinearRows up(source, destination.width(), destination.height());
    std::vector<float> row(std::size_t(destination.width()) * 4);
    for (int y = 0; y < destination.height(); ++y) {
        const float* bloom = up.Row(y);
        for (int x = 0; x < 4 * destination.width(); x += 4)
            Float4::Select<8>(Float4::Load(bloom + x) * intensity, opaque).Store(row.data() + x);
        WriteRow(destination, y, row.data());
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
