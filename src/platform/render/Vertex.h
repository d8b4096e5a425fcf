#pragma once

#include "platform/engine/Math.h"

namespace Engine {

/// The one vertex layout of every mesh.
struct Vertex {
    Vector3 Position;
    Color32 Tint{255, 255, 255, 255};
    Vector2 UV0;
    Vector4 UV1;
};

} // namespace Engine
