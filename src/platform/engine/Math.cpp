/*
 * Implements the engine's vector, rotation, box and plane arithmetic, and the conversion of small
 * value types to and from lists of numbers. Degenerate input mostly gets a fixed answer instead of
 * a division by zero: a vector too short to have a direction normalizes to zero, and the rotation
 * builders turn that zero into the identity. The converters reach the fields through NumbersOf,
 * which fixes the order in which each type is stored. FromEuler and ToEuler share one order of
 * turns and must change together.
 */
#include "platform/engine/Math.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace Engine {
namespace {

// Shared by the shortest length that can be normalized, the vector forms of Approximately and the
// pole test in ToEuler; a change moves all three.
constexpr float Tiny = 1e-5f;

template <class V>
V NormalizedOrZero(V vector) {
    const float length = glm::length(vector);
    return length > Tiny ? vector / length : V(0);
}

// With current 0, target 10, velocity 0, smoothTime 1, deltaTime 0.5 and no speed limit, omega is
// 2, x is 1 and decay about 0.368. Offset and push are both -10, so next is 10 - 20 * 0.368, about
// 2.63, and velocity becomes about 7.37.
template <class V>
V Damp(V current, V target, V& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    smoothTime = std::max(smoothTime, 0.0001f);
    const float omega = 2 / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x).
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);

    V offset = current - target;
    // Limits the speed by pulling the spring's goal nearer: with maxSpeed 5 and smoothTime 0.5 it
    // is at most 2.5 from current.
    if (const float distance = glm::length(offset); distance > maxSpeed * smoothTime) {
        offset *= maxSpeed * smoothTime / distance;
    }
    const V push = (velocity + omega * offset) * deltaTime;
    velocity = (velocity - omega * push) * decay;
    const V next = current - offset + (offset + push) * decay;
    // Positive when next lies beyond the real target as seen from current; the step then ends on
    // the target at rest.
    if (glm::dot(target - current, next - target) > 0) {
        velocity = V(0);
        return target;
    }
    return next;
}

float WrapDegrees(double radians) {
    // Rounding must not turn no rotation into nearly a full turn.
    constexpr double Noise = 1e-4;
    const double degrees = glm::degrees(radians);
    // -90 becomes 270, while -0.00005 becomes 0.
    return static_cast<float>(degrees < -Noise ? degrees + 360 : std::max(0.0, degrees));
}

// Ties references to the fields, so one function serves both reading and writing, and the value
// must outlive the tuple. The order here is the stored format: a Bounds is its centre followed by
// its extents, and a quaternion puts w last.
template <class T>
auto NumbersOf(T& v) {
    if constexpr (requires { v.Extents; }) {
        return std::tuple_cat(NumbersOf(v.Center), NumbersOf(v.Extents));
    } else if constexpr (requires { v.Width; }) {
        return std::tie(v.X, v.Y, v.Width, v.Height);
    } else if constexpr (requires { v.A; }) {
        return std::tie(v.R, v.G, v.B, v.A);
    } else if constexpr (T::length() == 2) {
        return std::tie(v.x, v.y);
    } else if constexpr (T::length() == 3) {
        return std::tie(v.x, v.y, v.z);
    } else {
        return std::tie(v.x, v.y, v.z, v.w);
    }
}

} // namespace

template <class T>
Base::Value Detail::NumberListConverter<T>::Save(const T& value) {
    T copy = value;
    return std::apply([](auto... numbers) { return Base::ValueList{Reflect::Save(numbers)...}; }, NumbersOf(copy));
}

template <class T>
void Detail::NumberListConverter<T>::Load(const Base::Value& value, T& result) {
    T loaded{};
    const auto numbers = NumbersOf(loaded);
    // The count must match exactly: three numbers for a Vector3, six for a Bounds.
    if (!value.IsList() || value.AsList().size() != std::tuple_size_v<decltype(numbers)>) {
        Reflect::Detail::ThrowUnfit(value, typeid(T));
    }
    auto item = value.AsList().begin();
    std::apply([&]<class... N>(N&... number) { (Reflect::Converter<N>::Load(*item++, number), ...); }, numbers);
    // Assigned last, so a number that fails to load leaves the caller's value as it was.
    result = loaded;
}

// The converter bodies are in this source file, so each type with a Converter in the header needs
// its instantiation here to link.
template struct Detail::NumberListConverter<Vector2>;
template struct Detail::NumberListConverter<Vector3>;
template struct Detail::NumberListConverter<Vector4>;
template struct Detail::NumberListConverter<Vector2Int>;
template struct Detail::NumberListConverter<Vector3Int>;
template struct Detail::NumberListConverter<Quaternion>;
template struct Detail::NumberListConverter<Color>;
template struct Detail::NumberListConverter<Color32>;
template struct Detail::NumberListConverter<Rect>;
template struct Detail::NumberListConverter<Bounds>;

Color32 Color32::From(Color color) noexcept {
    // 0.5 gives 127.5 + 0.5 = 128; 1.5 gives 383, which saturates to 255.
    const auto channel = [](float value) { return Base::SaturatingCast<uint8_t>(value * 255 + 0.5f); };
    return {channel(color.R), channel(color.G), channel(color.B), channel(color.A)};
}

bool Bounds::Contains(Vector3 point) const noexcept {
    // A point is a box without extent, so points on the faces count as inside.
    return Intersects({point, Vector3(0)});
}

bool Bounds::Intersects(const Bounds& other) const noexcept {
    // Boxes that merely touch intersect, unlike Rect::Overlaps, which needs a shared area.
    return glm::all(glm::lessThanEqual(Min(), other.Max())) && glm::all(glm::lessThanEqual(other.Min(), Max()));
}

Vector3 Bounds::ClosestPoint(Vector3 point) const noexcept {
    return glm::clamp(point, Min(), Max());
}

void Bounds::Encapsulate(Vector3 point) noexcept {
    Encapsulate(Bounds{point, Vector3(0)});
}

// The present box stays part of the result, even an empty one: adding the point (2, 0, 0) to a
// default Bounds gives centre and extents of (1, 0, 0), since the origin is kept.
void Bounds::Encapsulate(const Bounds& other) noexcept {
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

Plane Plane::Through(Vector3 normal, Vector3 point) noexcept {
    normal = Math::Normalized(normal);
    // The sign follows from dot(Normal, p) + Distance = 0: a floor at height 3 facing up has
    // Distance -3.
    return {normal, -glm::dot(normal, point)};
}

std::optional<float> Plane::Raycast(const Ray& ray) const noexcept {
    const float approach = glm::dot(Normal, ray.Direction);
    if (Math::Approximately(approach, 0)) {
        return std::nullopt;
    }
    // A ray from height 10 straight down to that floor has approach -1 and meets it at -(10 - 3) /
    // -1 = 7.
    const float distance = -(glm::dot(Normal, ray.Origin) + Distance) / approach;
    return distance >= 0 ? std::optional(distance) : std::nullopt;
}

namespace Math {

float InverseLerp(float from, float to, float value) noexcept {
    // The limits may run downwards: 7 between 10 and 0 gives -3 / -10 = 0.3.
    return from == to ? 0 : Clamp01((value - from) / (to - from));
}

bool Approximately(float a, float b) noexcept {
    // Next to zero the relative bound cannot hold and the tiny absolute one decides, so 1e-6 is
    // not approximately 0.
    return std::abs(a - b) <
           std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 8 * std::numeric_limits<float>::denorm_min());
}

bool Approximately(Vector2 a, Vector2 b) noexcept {
    return glm::distance(a, b) < Tiny;
}

bool Approximately(Vector3 a, Vector3 b) noexcept {
    return glm::distance(a, b) < Tiny;
}

float Repeat(float value, float length) noexcept {
    // Rounding down wraps negative values too: -1 with length 5 gives -1 + 5 = 4. The clamp
    // catches rounding at the ends.
    return length == 0 ? 0 : Clamp(value - std::floor(value / length) * length, 0, length);
}

float MoveTowards(float current, float target, float maxStep) noexcept {
    return std::abs(target - current) <= maxStep ? target : current + Sign(target - current) * maxStep;
}

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxStep) noexcept {
    const float distance = glm::distance(current, target);
    // With a negative maxStep the second test fails even at the target, so the first one prevents
    // a division by zero.
    return distance == 0 || distance <= maxStep ? target : current + (target - current) / distance * maxStep;
}

int32_t TruncateToInt(double value) noexcept {
    return Base::SaturatingCast<int32_t>(value);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) noexcept {
    return Damp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

Vector2 SmoothDamp(Vector2 current, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                   float deltaTime) noexcept {
    return Damp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                   float deltaTime) noexcept {
    return Damp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
}

Vector2 Normalized(Vector2 vector) noexcept {
    return NormalizedOrZero(vector);
}

Vector3 Normalized(Vector3 vector) noexcept {
    return NormalizedOrZero(vector);
}

float Angle(Vector3 from, Vector3 to) noexcept {
    const float lengths = glm::length(from) * glm::length(to);
    // Rounding can push the cosine just past 1, where acos gives not-a-number.
    return lengths < 1e-15f ? 0 : std::acos(Clamp(glm::dot(from, to) / lengths, -1, 1)) * RadToDeg;
}

Quaternion FromEuler(Vector3 degrees) noexcept {
    return AngleAxis(degrees.y, Up) * AngleAxis(degrees.x, Right) * AngleAxis(degrees.z, Forward);
}

Vector3 ToEuler(Quaternion rotation) noexcept {
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(rotation)));
    // m[2] is the turned forward axis, and its horizontal length is the cosine of the pitch. It is
    // never negative, so pitch stays within 90 degrees of level: FromEuler(100, 0, 0) comes back
    // as (80, 180, 180).
    const double cosPitch = std::hypot(m[2][0], m[2][2]);
    const float pitch = WrapDegrees(std::atan2(-m[2][1], cosPitch));
    if (cosPitch < Tiny) {
        // Looking straight up or down, yaw and roll are one turn; it is given as yaw.
        return {pitch, WrapDegrees(std::atan2(-m[0][2], m[0][0])), 0};
    }
    return {pitch, WrapDegrees(std::atan2(m[2][0], m[2][2])), WrapDegrees(std::atan2(m[0][1], m[1][1]))};
}

Quaternion AngleAxis(float degrees, Vector3 axis) noexcept {
    axis = Normalized(axis);
    return axis == Vector3(0) ? Quaternion() : glm::angleAxis(degrees * DegToRad, axis);
}

Quaternion LookRotation(Vector3 forward, Vector3 up) noexcept {
    forward = Normalized(forward);
    if (forward == Vector3(0)) {
        return {};
    }
    Vector3 right = Normalized(glm::cross(up, forward));
    // Zero when up is parallel to forward. The substitute is world Right without its part along
    // forward, or, when forward itself is close to that axis, a cross product with world Up.
    if (right == Vector3(0)) {
        right =
            std::abs(forward.x) < 0.9f ? Normalized(Right - forward * forward.x) : Normalized(glm::cross(Up, forward));
    }
    // The up axis is derived anew, because the given one need not be perpendicular to forward.
    return glm::quat_cast(glm::mat3(right, glm::cross(forward, right), forward));
}

Matrix4 Compose(Vector3 translation, Quaternion rotation, Vector3 scale) noexcept {
    // Scaling the columns of the rotation scales along the object's own axes, before the turn.
    const glm::mat3 axes = glm::mat3_cast(rotation);
    return {Vector4(axes[0] * scale.x, 0), Vector4(axes[1] * scale.y, 0), Vector4(axes[2] * scale.z, 0),
            Vector4(translation, 1)};
}

Vector3 MultiplyPoint(const Matrix4& matrix, Vector3 point) noexcept {
    return Vector3(matrix * Vector4(point, 1));
}

} // namespace Math
} // namespace Engine
