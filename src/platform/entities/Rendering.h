#pragma once

#include "platform/engine/Ref.h"
#include "platform/entities/ComponentType.h"

#include <memory>
#include <vector>

namespace Engine {
class Material;
class Mesh;
} // namespace Engine

namespace Engine::Entities {

/// The materials and meshes that a group of drawn entities index into; shared by all of them.
struct RenderMeshArray {
    struct Arrays {
        std::vector<Ref<Material>> Materials;
        std::vector<Ref<Mesh>> Meshes;
    };
    std::shared_ptr<const Arrays> Data;
};

/// Which material and mesh of the entity's RenderMeshArray it is drawn with. Enabled means drawn.
struct MaterialMeshInfo {
    static constexpr bool Enableable = true;
    int32_t Material = -1;
    int32_t Mesh = -1;
    int32_t SubMesh = 0;
};

/// How a drawn entity takes part in lighting.
struct RenderFilterSettings {
    int32_t Layer = 0;
    bool CastShadows = false;
    bool ReceiveShadows = true;
    bool UseLightProbes = true;
};

/// A component is a per-entity override of a material property when it declares the property's name and holds one
/// `value` of float, Vector3 or Vector4:
///
///     struct Tint { static constexpr std::string_view MaterialProperty = "_Color"; Vector4 value; };
template <class T>
concept MaterialPropertyOverride = requires {
    { T::MaterialProperty } -> std::convertible_to<std::string_view>;
    T{}.value;
};

} // namespace Engine::Entities
