/*
 * Small value types for vectors, rotations and colors, with arithmetic by component except for
 * quaternions. Rotations are built from Euler angles, chained by multiplication and applied to
 * vectors. Nothing here normalizes or clamps, and equality compares floats exactly.
 */
#pragma once
#include <cmath>

namespace prelude {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend Vec3 operator*(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    static Vec3 One() { return {1, 1, 1}; }
};

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(Vec4 a, Vec4 b) = default;
};

// t is not clamped: from 0 to 10, 0.5 gives 5 and 1.5 gives 15.
inline Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Unit quaternion; Euler angles in degrees, applied Z, then X, then Y.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static Quat Euler(Vec3 degrees) {
        // Pi / 360 converts degrees to radians and halves them, as quaternions use half angles:
        // 180 degrees becomes pi / 2.
        constexpr float k = 3.14159265358979f / 360.0f;
        float cx = std::cos(degrees.x * k), sx = std::sin(degrees.x * k);
        float cy = std::cos(degrees.y * k), sy = std::sin(degrees.y * k);
        float cz = std::cos(degrees.z * k), sz = std::sin(degrees.z * k);
        // The product Y * X * Z written out; the rightmost factor, Z, acts first.
        return {sx * cy * cz + cx * sy * sz, cx * sy * cz - sx * cy * sz,
                cx * cy * sz - sx * sy * cz, cx * cy * cz + sx * sy * sz};
    }
    // Order matters: a * b rotates by b first, then by a.
    friend Quat operator*(Quat a, Quat b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Computes v + 2w(u x v) + 2u x (u x v), which is a pure rotation only for a unit quaternion.
    // For 90 degrees about Y, y and w are about 0.707; (0, 0, 1) gives t = (1.414, 0, 0) and the
    // result (1, 0, 0).
    Vec3 Rotate(Vec3 v) const {
        Vec3 u{x, y, z};
        auto cross = [](Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
        Vec3 t = cross(u, v) * 2.0f;
        return v + t * w + cross(u, t);
    }
    // Compares components, so q and its negation differ although they rotate alike.
    friend bool operator==(Quat a, Quat b) = default;
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color a, Color b) = default;
    friend Color operator*(Color p, Color q) { return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a}; }
};

}  // namespace prelude
