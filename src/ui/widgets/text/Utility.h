// Inside KVN::UI this namespace hides KVN::Utility, so include it in source files only.
#pragma once

#include "platform/engine/Transform.h"

namespace KVN::UI::Utility {

[[nodiscard]] inline Engine::Vector3 TransformPoint2World(const Engine::Transform& transform, Engine::Vector3 point) {
    return transform.TransformPoint(point);
}

[[nodiscard]] inline Engine::Vector3 TransformWorld2Point(const Engine::Transform& transform, Engine::Vector3 point) {
    return transform.InverseTransformPoint(point);
}

} // namespace KVN::UI::Utility
