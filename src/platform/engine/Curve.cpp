/*
 * Keeps keyframes sorted by time and interpolates between the two around a given time. The
 * constructor sets the order that Evaluate's binary search relies on, and loading goes through it
 * too.
 */
#include "platform/engine/Curve.h"

#include "platform/engine/Math.h"

#include <algorithm>
#include <cmath>

namespace Engine {

Curve::Curve(std::vector<Keyframe> keys) {
    for (const Keyframe& key : keys) {
        // Keys with equal times keep the order they were given in.
        m_Keys.insert(std::ranges::upper_bound(m_Keys, key.Time, {}, &Keyframe::Time), key);
    }
}

Curve Curve::Linear(float startTime, float startValue, float endTime, float endValue) {
    // Equal times would divide by zero. The result is then a jump: startValue before that time,
    // endValue from it on.
    const float slope = startTime == endTime ? 0 : (endValue - startValue) / (endTime - startTime);
    return Curve({{startTime, startValue, slope, slope}, {endTime, endValue, slope, slope}});
}

Curve Curve::EaseInOut(float startTime, float startValue, float endTime, float endValue) {
    // Both tangents stay 0, so the ends are level. From (0, 0) to (1, 1), time 0.25 gives 0.15625.
    return Curve({{startTime, startValue}, {endTime, endValue}});
}

float Curve::Evaluate(float time) const noexcept {
    if (m_Keys.empty()) {
        return 0;
    }
    // The first key later than `time`, so the span below is never zero, even with duplicate times.
    const auto to = std::ranges::upper_bound(m_Keys, time, {}, &Keyframe::Time);
    if (to == m_Keys.begin()) {
        return to->Value;
    }
    const Keyframe& from = *std::prev(to);
    if (to == m_Keys.end() || std::isinf(from.OutTangent) || std::isinf(to->InTangent)) {
        return from.Value;
    }
    const float span = to->Time - from.Time;
    const float t = (time - from.Time) / span;
    const float rest = 1 - t;
    // Tangents are slopes per unit of time, so they are scaled by the span to fit t, which runs
    // from 0 to 1.
    return rest * rest * ((1 + 2 * t) * from.Value + t * span * from.OutTangent) +
           t * t * ((3 - 2 * t) * to->Value - rest * span * to->InTangent);
}

} // namespace Engine

Base::Value Reflect::Converter<Engine::Curve>::Save(const Engine::Curve& curve) {
    std::vector<Engine::Vector4> rows;
    for (const Engine::Keyframe& key : curve.Keys()) {
        rows.emplace_back(key.Time, key.Value, key.InTangent, key.OutTangent);
    }
    return Reflect::Save(rows);
}

void Reflect::Converter<Engine::Curve>::Load(const Base::Value& value, Engine::Curve& curve) {
    std::vector<Engine::Keyframe> keys;
    for (const Engine::Vector4& row : Reflect::Load<std::vector<Engine::Vector4>>(value)) {
        keys.push_back({row.x, row.y, row.z, row.w});
    }
    // Assigned only once all rows are read, so a load that throws leaves the curve as it was.
    curve = Engine::Curve(std::move(keys));
}
