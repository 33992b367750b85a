/*
 * Maps linear progress to eased progress with one closed formula per curve. EaseValue settles the
 * two ends itself, so the formulas only see values strictly between 0 and 1. In-out curves fit an
 * In shape into the first half and its mirror image into the second, meeting at 0.5.
 */
#include "tween/Ease.h"

#include <cmath>

namespace prelude {
namespace {

constexpr float kPi = 3.14159265358979f;

float Pow2(float x) { return std::exp2(x); }

float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    // Four parabolas with the same steepness. As n equals d * d, the first reaches 1 at t = 1 / d.
    // Each later one is shifted to its lowest point and raised so that it starts and ends at 1:
    // the second is 0.5 / d wide on either side, which gives 0.25 + 0.75.
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In-out curves of the polynomial families: the In curve squeezed into each half.
float InOutPow(float t, int power) {
    if (t < 0.5f) return std::pow(2.0f * t, static_cast<float>(power)) / 2.0f;
    // Mirrors the first half about the midpoint: with power 2, t = 0.25 gives 0.125 and t = 0.75
    // gives 0.875.
    return 1.0f - std::pow(-2.0f * t + 2.0f, static_cast<float>(power)) / 2.0f;
}

}  // namespace

float EaseValue(Ease ease, float t) {
    // The negated comparison also sends NaN to 0, so a bad progress never reaches a target.
    if (!(t > 0.0f)) return 0.0f;
    // Some formulas miss the ends slightly: OutExpo would give 1 - 1/1024 here.
    if (t >= 1.0f) return 1.0f;
    // The progress still to go. The Out curves apply the In shape to it and subtract the result
    // from 1.
    const float u = 1.0f - t;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine: return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) / 2.0f;
        case Ease::InQuad: return t * t;
        case Ease::Unset: break;
        case Ease::OutQuad: return 1.0f - u * u;
        case Ease::InOutQuad: return InOutPow(t, 2);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.0f - u * u * u;
        case Ease::InOutCubic: return InOutPow(t, 3);
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1.0f - u * u * u * u;
        case Ease::InOutQuart: return InOutPow(t, 4);
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: return 1.0f - u * u * u * u * u;
        case Ease::InOutQuint: return InOutPow(t, 5);
        case Ease::InExpo: return Pow2(10.0f * t - 10.0f);
        case Ease::OutExpo: return 1.0f - Pow2(-10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? Pow2(20.0f * t - 10.0f) / 2.0f : (2.0f - Pow2(-20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: return std::sqrt(1.0f - u * u);
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - (2.0f * u) * (2.0f * u)) + 1.0f) / 2.0f;
        case Ease::InElastic: {
            constexpr float c = 2.0f * kPi / 3.0f;
            // The sine swings once per 0.3 of t. Its phase makes it -1 at t = 1, where the growing
            // power factor is 1, so the curve arrives at 1.
            return -Pow2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * c);
        }
        case Ease::OutElastic: {
            constexpr float c = 2.0f * kPi / 3.0f;
            return Pow2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * c) + 1.0f;
        }
        case Ease::InOutElastic: {
            constexpr float c = 2.0f * kPi / 4.5f;
            // At t = 0.5 the sine is -1 and both power factors are 1, so the two branches meet at
            // 0.5.
            const float s = std::sin((20.0f * t - 11.125f) * c);
            return t < 0.5f ? -(Pow2(20.0f * t - 10.0f) * s) / 2.0f : Pow2(-20.0f * t + 10.0f) * s / 2.0f + 1.0f;
        }
        case Ease::InBack: {
            constexpr float c = kBackOvershoot;
            // Below zero until t reaches c / (c + 1), about 0.63; at t = 0.5 it is about -0.09.
            return (c + 1.0f) * t * t * t - c * t * t;
        }
        case Ease::OutBack: {
            constexpr float c = kBackOvershoot;
            return 1.0f - (c + 1.0f) * u * u * u + c * u * u;
        }
        case Ease::InOutBack: {
            // Each half is scaled down by 2, which would halve the overshoot as well. The larger
            // constant makes up for it, so the curve still leaves the range by about 0.1.
            constexpr float c = kBackOvershoot * 1.525f;
            if (t < 0.5f) {
                const float x = 2.0f * t;
                return x * x * ((c + 1.0f) * x - c) / 2.0f;
            }
            const float x = 2.0f * t - 2.0f;
            return (x * x * ((c + 1.0f) * x + c) + 2.0f) / 2.0f;
        }
        case Ease::InBounce: return 1.0f - OutBounce(u);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Recurses once, because the default has a case of its own. Setting kDefaultEase to Unset
    // would make this endless.
    return EaseValue(kDefaultEase, t);
}

}  // namespace prelude
