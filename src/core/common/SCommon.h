#pragma once

#include "core/common/AssemblyUtils.h"
#include "core/common/Text.h"
#include "core/scene/GameObjectExtensions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {
class Camera;
class Renderer;
} // namespace Engine

/// Main thread only.
namespace KVN::SCommon {

inline constexpr float FLOAT_EPSILON = 0.00001f;

/// Both draw on one counter that starts at 1000: the first reads it and then counts, the second counts first.
[[nodiscard]] int64_t GetUniqueID() noexcept;
[[nodiscard]] std::string GetUniqueName(std::string_view prefix);

/// Whether every coordinate differs by less than the tolerance.
[[nodiscard]] bool ApproximatelyVec3(Engine::Vector3 a, Engine::Vector3 b, float epsilon = FLOAT_EPSILON) noexcept;
[[nodiscard]] bool ApproximatelyVec2(Engine::Vector2 a, Engine::Vector2 b) noexcept;

/// Neither asks whether the point is behind the camera. The second allows a tenth of the view on every side.
[[nodiscard]] bool IsOutScreen(const Engine::Ref<Engine::Camera>& camera, Engine::Vector3 worldPos);
[[nodiscard]] bool IsOutScreenEx(const Engine::Ref<Engine::Camera>& camera, Engine::Vector3 worldPos);

/// The nearest even integer; an odd one goes away from zero.
[[nodiscard]] int RoundToEven(float input) noexcept;

/// For this renderer alone, without copying its material.
void SetColor(const Engine::Ref<Engine::Renderer>& renderer, std::string_view name, Engine::Color color);
/// A copy in the same place under the same parent, active if `show` is set. None for none.
SceneObjectRef CloneGameObject(const SceneObjectRef& obj, bool show = true);

/// The types of all modules that carry the annotation themselves.
template <class T>
[[nodiscard]] AssemblyUtils::Types GetAllAttributedTypes() {
    return AssemblyUtils::FindTypesInAssemblies(
        [](const Reflect::Module&) { return true; },
        [](const Reflect::Type& type) { return type.FindAttribute<T>(false) != nullptr; });
}

template <class T>
[[nodiscard]] std::string ListToString(const std::vector<T>& list) {
    return Common::ToDebuggingStr(list);
}

/// The values of `src` win.
template <class Map, class Source>
Map& TableMerge(Map& dest, const Source& src) {
    for (const auto& [key, value] : src) {
        dest[key] = value;
    }
    return dest;
}

} // namespace KVN::SCommon
