/*
 * Hands out identifiers, compares vectors, tests points against the view, and tints or copies
 * scene objects. The id counter and the property block are shared by all calls without a lock.
 */
#include "core/common/SCommon.h"

#include "base/Immortal.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"

namespace KVN::SCommon {
namespace {

using Engine::Ref;
using Engine::Vector3;

constexpr float ScreenMargin = 0.1f;

int64_t s_UniqueIndex = 1000;

// The view spans 0 to 1 on both axes, so a margin of 0.1 accepts -0.1 to 1.1.
bool IsBeyond(const Ref<Engine::Camera>& camera, Vector3 worldPos, float margin) {
    const Vector3 point = camera->WorldToViewportPoint(worldPos);
    return point.x < -margin || point.x > 1 + margin || point.y < -margin || point.y > 1 + margin;
}

} // namespace

int64_t GetUniqueID() noexcept {
    return s_UniqueIndex++;
}

std::string GetUniqueName(std::string_view prefix) {
    // If GetUniqueID has just answered 1000, the counter stands at 1001 and the prefix "a" gives
    // "a1002".
    return Base::Format("{0}{1}", prefix, ++s_UniqueIndex);
}

bool ApproximatelyVec3(Vector3 a, Vector3 b, float epsilon) noexcept {
    // The comparison is strict, so a tolerance of 0 fails even for equal vectors.
    return glm::all(glm::lessThan(glm::abs(a - b), Vector3(epsilon)));
}

bool ApproximatelyVec2(Engine::Vector2 a, Engine::Vector2 b) noexcept {
    return ApproximatelyVec3(Vector3(a, 0), Vector3(b, 0));
}

bool IsOutScreen(const Ref<Engine::Camera>& camera, Vector3 worldPos) {
    return IsBeyond(camera, worldPos, 0);
}

bool IsOutScreenEx(const Ref<Engine::Camera>& camera, Vector3 worldPos) {
    return IsBeyond(camera, worldPos, ScreenMargin);
}

int RoundToEven(float input) noexcept {
    // 3 becomes 1.5, then 2, then 4; 2.9 becomes 1.45, then 1, then 2.
    return Base::SaturatingCast<int>(Base::RoundHalfAway(input / 2) * 2);
}

void SetColor(const Ref<Engine::Renderer>& renderer, std::string_view name, Engine::Color color) {
    static Base::Immortal<Engine::PropertyBlock> s_Block;
    // The block is shared between renderers, so it is loaded from this one first; otherwise it
    // would carry over values set for another.
    renderer->GetPropertyBlock(*s_Block);
    s_Block->SetColor(name, color);
    renderer->SetPropertyBlock(*s_Block);
}

SceneObjectRef CloneGameObject(const SceneObjectRef& obj, bool show) {
    if (!obj) {
        return nullptr;
    }
    const TransformRef node = obj->GetTransform();
    // A live copy cannot hang below a template.
    const TransformRef parent = obj->IsInert() ? nullptr : node->Parent();
    return GameObjectExtensions::TrySetActive(Engine::Instantiate(obj, node->Position(), node->Rotation(), parent),
                                              show);
}

} // namespace KVN::SCommon
