/*
 * Holds separate scene helpers: one reports an object's active state, some override shader
 * properties on a renderer, and one draws a jagged line between two points. The property setters
 * share EditProperties, which reads, changes and writes back the renderer's property block.
 * LightningChain rebuilds its points by recursive midpoint displacement, then hands them to the
 * LineRenderer that AddRequiredComponents puts beside it.
 */
#include "core/scene/SceneUtilities.h"

#include "base/reflect/Class.h"
#include "platform/engine/Random.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

#include <cmath>

namespace KVN {

using namespace Engine;

namespace {

constexpr float PausedTimeScale = 1e-5f;
// Bounds the recursion when detail is zero or negative and displace never falls below it: 12
// levels give at most 4096 segments.
constexpr int MaxHalvings = 12;

void EditProperties(Renderer* renderer, const auto& edit) {
    if (renderer) {
        PropertyBlock block;
        // Setting a block replaces the one before, so the current one is read first; otherwise
        // overrides of other properties would be lost.
        renderer->GetPropertyBlock(block);
        edit(block);
        renderer->SetPropertyBlock(block);
    }
}

} // namespace

void ActiveStateChangeNotifier::RegisterType() {
    Reflect::Class<ActiveStateChangeNotifier>().Base<Component>();
}

void ActiveStateChangeNotifier::Report() {
    // Calls a copy, so the listener may replace itself.
    if (const auto listener = OnActiveStateChange) {
        // Reads the state in the hierarchy, so switching off a parent reports false, while
        // disabling just this component on an active object reports true.
        listener(GetSceneObject()->ActiveInHierarchy());
    }
}

void RendererUtility::SetColor(Renderer* renderer, PropertyId name, Color color) {
    EditProperties(renderer, [&](PropertyBlock& block) { block.SetColor(name, color); });
}

void RendererUtility::SetFloat(Renderer* renderer, PropertyId name, float value) {
    EditProperties(renderer, [&](PropertyBlock& block) { block.SetFloat(name, value); });
}

void RendererUtility::SetTexture(Renderer* renderer, PropertyId name, Ref<Texture> value) {
    EditProperties(renderer, [&](PropertyBlock& block) { block.SetTexture(name, value); });
}

namespace Utils {

void LightningChain::RegisterType() {
    Reflect::Class<LightningChain>()
        .Base<Component>()
        .Field("detail", &LightningChain::detail)
        .Field("displacement", &LightningChain::displacement)
        .Field("start", &LightningChain::start)
        .Field("target", &LightningChain::target)
        .Field("startPosition", &LightningChain::startPosition)
        .Field("targetPosition", &LightningChain::targetPosition)
        .Field("startOffset", &LightningChain::startOffset)
        .Field("targetOffset", &LightningChain::targetOffset)
        .Field("yOffset", &LightningChain::yOffset);
}

void LightningChain::AddRequiredComponents(SceneObject& owner) {
    owner.GetOrAddComponent<LineRenderer>();
}

void LightningChain::OnUpdate() {
    if (std::abs(Time::TimeScale()) <= PausedTimeScale) {
        return;
    }
    const Vector3 lift(0, yOffset, 0);
    const Vector3 end = (target ? target->Position() : targetPosition) + lift;
    m_KeyPoints.clear();
    CollectLinPos((start ? start->Position() : startPosition) + lift + startOffset, end + targetOffset, displacement,
                  0);
    // The recursion adds only the starting point of each segment, so the end is added once here.
    m_KeyPoints.push_back(end);

    const auto line = GetComponent<LineRenderer>();
    // The count comes first, because a position can be set only at an index below it.
    line->SetPositionCount(static_cast<int>(m_KeyPoints.size()));
    for (int i = 0; const Vector3& point : m_KeyPoints) {
        line->SetPosition(i++, point);
    }
}

void LightningChain::CollectLinPos(Vector3 from, Vector3 to, float displace, int halvings) {
    // With the defaults, 15 is halved to 7.5, 3.75, 1.875 and 0.9375, which is below 1, so four
    // halvings give 16 segments.
    if (displace < detail || halvings == MaxHalvings) {
        m_KeyPoints.push_back(from);
        return;
    }
    const Vector3 draw{Random::Value(), Random::Value(), Random::Value()};
    // Each draw lies between 0 and 1, so every axis shifts by at most half of displace: 15 gives
    // -7.5 to 7.5.
    const Vector3 middle = (from + to) / 2.0f + (draw - 0.5f) * displace;
    // The first half goes before the second, which keeps the points in order along the line.
    CollectLinPos(from, middle, displace / 2, halvings + 1);
    CollectLinPos(middle, to, displace / 2, halvings + 1);
}

} // namespace Utils
} // namespace KVN
