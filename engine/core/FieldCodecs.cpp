/*
 * Reads vectors and colours from JSON into locals first and assigns the field only once the whole
 * value has passed, so a refused value leaves it unchanged.
 */
#include "engine/core/FieldCodecs.h"

namespace prelude {
namespace {

// Two hex digits scaled to 0..1: "80" gives 128 / 255, about 0.502.
float Channel(const std::string& hex, std::size_t at) { return float(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.0f; }

void LoadFloats(float* out, std::size_t min, std::size_t max, const Json& j, LoadContext& ctx) {
    // Relies on Fail not returning: out has room for max floats only. Entries past j.size() keep
    // the caller's defaults.
    if (!j.is_array() || j.size() < min || j.size() > max) ctx.Fail("expected a list of " + std::to_string(min) + " to " + std::to_string(max) + " numbers");
    for (std::size_t i = 0; i < j.size(); ++i) {
        auto v = FiniteNumber<float>(j[i]);
        if (!v) ctx.Fail("expected numbers that fit a float, found " + JsonExcerpt(j[i]));
        out[i] = *v;
    }
}

}  // namespace

void FieldCodec<Vec2>::Load(Vec2& out, const Json& j, LoadContext& ctx) {
    float v[2] = {0, 0};
    LoadFloats(v, 2, 2, j, ctx);
    out = {v[0], v[1]};
}

void FieldCodec<Vec3>::Load(Vec3& out, const Json& j, LoadContext& ctx) {
    float v[3] = {0, 0, 0};
    // [x, y] is accepted too and leaves z at 0.
    LoadFloats(v, 2, 3, j, ctx);
    out = {v[0], v[1], v[2]};
}

void FieldCodec<Color>::Load(Color& out, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        auto s = j.get<std::string>();
        if (!s.empty() && s[0] == '#') s = s.substr(1);
        // Every digit is checked here because stoi would accept a sign or leading space, as in
        // "+f".
        bool hex = (s.size() == 6 || s.size() == 8) && s.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        if (!hex) ctx.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        out = {Channel(s, 0), Channel(s, 2), Channel(s, 4), s.size() == 8 ? Channel(s, 6) : 1.0f};
        return;
    }
    float v[4] = {1, 1, 1, 1};
    // With three numbers, alpha stays 1.
    LoadFloats(v, 3, 4, j, ctx);
    out = {v[0], v[1], v[2], v[3]};
}

}  // namespace prelude
