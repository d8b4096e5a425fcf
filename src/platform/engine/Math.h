// Space is left-handed: x right, y up, z forward. Angles are in degrees.
#pragma once

#include "base/Numeric.h"
#include "base/reflect/Converter.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Vector2Int = glm::ivec2;
using Vector3Int = glm::ivec3;
/// The identity by default. Its constructor takes w first; Math::QuaternionXyzw takes it last.
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

/// Channels from 0 to 1, alpha not premultiplied.
struct Color {
    float R = 0, G = 0, B = 0, A = 1;

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Blue() { return {0, 0, 1, 1}; }

    [[nodiscard]] constexpr Color WithAlpha(float alpha) const { return {R, G, B, alpha}; }

    friend constexpr Color operator+(Color a, Color b) { return {a.R + b.R, a.G + b.G, a.B + b.B, a.A + b.A}; }
    friend constexpr Color operator-(Color a, Color b) { return {a.R - b.R, a.G - b.G, a.B - b.B, a.A - b.A}; }
    friend constexpr Color operator*(Color a, Color b) { return {a.R * b.R, a.G * b.G, a.B * b.B, a.A * b.A}; }
    friend constexpr Color operator*(Color a, float k) { return {a.R * k, a.G * k, a.B * k, a.A * k}; }
    friend bool operator==(const Color&, const Color&) = default;
};

struct Color32 {
    uint8_t R = 0, G = 0, B = 0, A = 255;

    /// Clamps each channel and rounds it to the nearest step.
    [[nodiscard]] static Color32 From(Color color) noexcept;
    [[nodiscard]] constexpr Color ToColor() const { return {R / 255.0f, G / 255.0f, B / 255.0f, A / 255.0f}; }

    friend bool operator==(const Color32&, const Color32&) = default;
};

/// X and Y are the corner with the smallest coordinates.
struct Rect {
    float X = 0, Y = 0, Width = 0, Height = 0;

    [[nodiscard]] static Rect FromMinMax(Vector2 min, Vector2 max) {
        return {min.x, min.y, max.x - min.x, max.y - min.y};
    }

    [[nodiscard]] float XMax() const noexcept { return X + Width; }
    [[nodiscard]] float YMax() const noexcept { return Y + Height; }
    [[nodiscard]] Vector2 Min() const noexcept { return {X, Y}; }
    [[nodiscard]] Vector2 Max() const noexcept { return {XMax(), YMax()}; }
    [[nodiscard]] Vector2 Size() const noexcept { return {Width, Height}; }
    [[nodiscard]] Vector2 Center() const noexcept { return {X + Width / 2, Y + Height / 2}; }
    /// The lower edges are inside, the upper ones are not.
    [[nodiscard]] bool Contains(Vector2 p) const noexcept {
        return p.x >= X && p.x < XMax() && p.y >= Y && p.y < YMax();
    }
    [[nodiscard]] bool Overlaps(const Rect& other) const noexcept {
        return other.XMax() > X && other.X < XMax() && other.YMax() > Y && other.Y < YMax();
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

/// Direction is expected to have length 1.
struct Ray {
    Vector3 Origin{0};
    Vector3 Direction{0, 0, 1};

    [[nodiscard]] Vector3 PointAt(float distance) const noexcept { return Origin + Direction * distance; }
};

/// An axis-aligned box.
struct Bounds {
    Vector3 Center{0};
    /// Half the size.
    Vector3 Extents{0};

    [[nodiscard]] static Bounds FromSize(Vector3 center, Vector3 size) { return {center, size * 0.5f}; }
    [[nodiscard]] static Bounds FromMinMax(Vector3 min, Vector3 max) { return FromSize((min + max) * 0.5f, max - min); }

    [[nodiscard]] Vector3 Min() const noexcept { return Center - Extents; }
    [[nodiscard]] Vector3 Max() const noexcept { return Center + Extents; }
    [[nodiscard]] Vector3 Size() const noexcept { return Extents * 2.0f; }
    [[nodiscard]] bool Contains(Vector3 point) const noexcept;
    [[nodiscard]] bool Intersects(const Bounds& other) const noexcept;
    [[nodiscard]] Vector3 ClosestPoint(Vector3 point) const noexcept;
    void Encapsulate(Vector3 point) noexcept;
    void Encapsulate(const Bounds& other) noexcept;

    friend bool operator==(const Bounds&, const Bounds&) = default;
};

/// The points p with dot(Normal, p) + Distance = 0.
struct Plane {
    Vector3 Normal{0, 1, 0};
    float Distance = 0;

    [[nodiscard]] static Plane Through(Vector3 normal, Vector3 point) noexcept;
    /// How far along the ray it meets the plane; nothing when it runs parallel or points away.
    [[nodiscard]] std::optional<float> Raycast(const Ray& ray) const noexcept;
};

namespace Math {

inline constexpr float Pi = 3.14159265358979f;
inline constexpr float DegToRad = Pi / 180;
/// 180 / π rounded once to a float; 180 / Pi would round twice and land a step lower.
inline constexpr float RadToDeg = 57.29578f;
inline constexpr float Infinity = std::numeric_limits<float>::infinity();
inline constexpr Vector3 Right{1, 0, 0};
inline constexpr Vector3 Up{0, 1, 0};
inline constexpr Vector3 Forward{0, 0, 1};

/// Unlike std::clamp, defined when the limits cross: the lower one is tested first.
template <class T>
[[nodiscard]] constexpr T Clamp(T value, std::type_identity_t<T> min, std::type_identity_t<T> max) {
    return value < min ? min : (value > max ? max : value);
}
[[nodiscard]] constexpr float Clamp01(float value) {
    return Clamp(value, 0, 1);
}

template <class T>
[[nodiscard]] constexpr T LerpUnclamped(T from, T to, float t) {
    return from + (to - from) * t;
}
template <class T>
[[nodiscard]] constexpr T Lerp(T from, T to, float t) {
    return LerpUnclamped(from, to, Clamp01(t));
}
/// Where the value lies between the two, from 0 to 1; 0 when they are equal.
[[nodiscard]] float InverseLerp(float from, float to, float value) noexcept;
/// Equal but for rounding: less apart than a millionth of the larger magnitude, or than eight of the smallest steps a
/// float keeps near zero. Nothing is approximately a not-a-number.
[[nodiscard]] bool Approximately(float a, float b) noexcept;
/// Less than 0.00001 apart.
[[nodiscard]] bool Approximately(Vector2 a, Vector2 b) noexcept;
[[nodiscard]] bool Approximately(Vector3 a, Vector3 b) noexcept;
/// 1 for zero.
[[nodiscard]] constexpr float Sign(float value) {
    return value >= 0 ? 1.0f : -1.0f;
}
/// Wraps the value into 0..length.
[[nodiscard]] float Repeat(float value, float length) noexcept;
[[nodiscard]] float MoveTowards(float current, float target, float maxStep) noexcept;
[[nodiscard]] Vector3 MoveTowards(Vector3 current, Vector3 target, float maxStep) noexcept;

using Base::CeilToInt;
using Base::FloorToInt;
using Base::RoundToInt;
/// Like the three above it saturates, and answers 0 for not-a-number.
[[nodiscard]] int32_t TruncateToInt(double value) noexcept;

/// One step of a critically damped spring that never overshoots. `velocity` carries its state between steps.
[[nodiscard]] float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                               float deltaTime) noexcept;
[[nodiscard]] Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                                 float deltaTime) noexcept;
[[nodiscard]] Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                                 float deltaTime) noexcept;

/// Zero for a vector too short to have a direction.
[[nodiscard]] Vector2 Normalized(Vector2 vector) noexcept;
[[nodiscard]] Vector3 Normalized(Vector3 vector) noexcept;
/// From 0 to 180; 0 when the product of their lengths is below 1e-15, as one of them has no direction then.
[[nodiscard]] float Angle(Vector3 from, Vector3 to) noexcept;

[[nodiscard]] inline Quaternion QuaternionXyzw(float x, float y, float z, float w) noexcept {
    return {w, x, y, z};
}
/// Turns about z, then x, then y.
[[nodiscard]] Quaternion FromEuler(Vector3 degrees) noexcept;
/// Each angle from 0 up to 360.
[[nodiscard]] Vector3 ToEuler(Quaternion rotation) noexcept;
[[nodiscard]] Quaternion AngleAxis(float degrees, Vector3 axis) noexcept;
/// The rotation whose forward axis is `forward`; the identity for a zero vector.
[[nodiscard]] Quaternion LookRotation(Vector3 forward, Vector3 up = Up) noexcept;

/// Scales, then rotates, then translates.
[[nodiscard]] Matrix4 Compose(Vector3 translation, Quaternion rotation, Vector3 scale) noexcept;
/// For affine matrices: there is no division by w.
[[nodiscard]] Vector3 MultiplyPoint(const Matrix4& matrix, Vector3 point) noexcept;

} // namespace Math

namespace Detail {

/// Stores a small value as a list of its numbers: [x, y, z], [x, y, z, w], [r, g, b, a], [x, y, width, height].
template <class T>
struct NumberListConverter {
    static Base::Value Save(const T& value);
    static void Load(const Base::Value& value, T& result);
};

} // namespace Detail
} // namespace Engine

namespace Reflect {
// clang-format off
template <> struct Converter<Engine::Vector2> : Engine::Detail::NumberListConverter<Engine::Vector2> {};
template <> struct Converter<Engine::Vector3> : Engine::Detail::NumberListConverter<Engine::Vector3> {};
template <> struct Converter<Engine::Vector4> : Engine::Detail::NumberListConverter<Engine::Vector4> {};
template <> struct Converter<Engine::Vector2Int> : Engine::Detail::NumberListConverter<Engine::Vector2Int> {};
template <> struct Converter<Engine::Vector3Int> : Engine::Detail::NumberListConverter<Engine::Vector3Int> {};
template <> struct Converter<Engine::Quaternion> : Engine::Detail::NumberListConverter<Engine::Quaternion> {};
template <> struct Converter<Engine::Color> : Engine::Detail::NumberListConverter<Engine::Color> {};
template <> struct Converter<Engine::Color32> : Engine::Detail::NumberListConverter<Engine::Color32> {};
template <> struct Converter<Engine::Rect> : Engine::Detail::NumberListConverter<Engine::Rect> {};
template <> struct Converter<Engine::Bounds> : Engine::Detail::NumberListConverter<Engine::Bounds> {};
// clang-format on
} // namespace Reflect
