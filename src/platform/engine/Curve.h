#pragma once

#include "base/reflect/Converter.h"

#include <vector>

namespace Engine {

struct Keyframe {
    float Time = 0;
    float Value = 0;
    /// Slopes. An infinite one makes its segment a step.
    float InTangent = 0;
    float OutTangent = 0;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

/// A cubic Hermite curve through keyframes, flat before the first and after the last.
class Curve {
public:
    Curve() = default;
    explicit Curve(std::vector<Keyframe> keys);

    [[nodiscard]] static Curve Linear(float startTime, float startValue, float endTime, float endValue);
    [[nodiscard]] static Curve EaseInOut(float startTime, float startValue, float endTime, float endValue);

    /// In order of time.
    [[nodiscard]] const std::vector<Keyframe>& Keys() const noexcept { return m_Keys; }
    /// 0 for a curve with no keys.
    [[nodiscard]] float Evaluate(float time) const noexcept;

    friend bool operator==(const Curve&, const Curve&) = default;

private:
    std::vector<Keyframe> m_Keys;
};

} // namespace Engine

/// Stored as a list of [time, value, in tangent, out tangent].
template <>
struct Reflect::Converter<Engine::Curve> {
    static Base::Value Save(const Engine::Curve& curve);
    static void Load(const Base::Value& value, Engine::Curve& curve);
};
