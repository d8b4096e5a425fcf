#pragma once

#include "platform/entities/Rendering.h"
#include "platform/entities/System.h"
#include "platform/render/PropertyBlock.h"

#include <functional>
#include <vector>

namespace Engine::Entities {

/// Draws every entity whose MaterialMeshInfo is enabled, with its RenderMeshArray and LocalToWorld: entities that
/// share a mesh and a material go in instanced calls, and each override component added with AddOverride reaches the
/// shader as a uniform array indexed by the instance, so that "uniform float _AnimMapY[64];" holds each entity's value.
class EntitiesGraphicsSystem final : public SystemBase {
public:
    static constexpr int32_t MaxInstances = 64;

    /// Before or after the first draw; a component added again changes nothing. Refused inside a job, since the main
    /// thread reads the overrides each time it draws.
    template <MaterialPropertyOverride T>
    void AddOverride() {
        using Value = decltype(T{}.value);
        constexpr int32_t width = int32_t(sizeof(Value) / sizeof(float));
        Add({PropertyId(T::MaterialProperty), width, TypeIdOf<T>(),
             [](const ChunkView& chunk, int32_t index, float* out) {
                 const auto values = chunk.Read<T>();
                 const Value& value = values[size_t(index)].value;
                 std::memcpy(out, &value, sizeof(Value));
             }});
    }
    /// Calls made by the last update.
    [[nodiscard]] int32_t DrawCalls() const noexcept { return m_DrawCalls; }

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    struct Override {
        PropertyId Property;
        int32_t Width;
        TypeId Type;
        void (*Read)(const ChunkView&, int32_t, float*);
    };
    struct Group {
        Ref<Material> Surface;
        Ref<Mesh> Geometry;
        int32_t Layer = 0;
        std::vector<Matrix4> Matrices;
        std::vector<std::vector<float>> Values;
    };
    void Add(const Override& item);
    void Flush(Group& group);

    EntityQuery* m_Query = nullptr;
    std::vector<Override> m_Overrides;
    std::vector<Group> m_Groups;
    PropertyBlock m_Block;
    int32_t m_DrawCalls = 0;
};

} // namespace Engine::Entities
