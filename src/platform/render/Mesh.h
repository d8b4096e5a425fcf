#pragma once

#include "platform/engine/assets/Asset.h"
#include "platform/render/DeviceResource.h"
#include "platform/render/RenderState.h"
#include "platform/render/Vertex.h"

#include <optional>
#include <span>
#include <vector>

namespace Engine {

class Mesh;

/// One source of Mesh::Combine.
struct MeshPlacement {
    Ref<Mesh> Source;
    Matrix4 Matrix{1};
};

/// Indexed triangles. Refilling it keeps its memory, so it allocates only to grow.
class Mesh final : public Asset {
public:
    [[nodiscard]] static Ref<Mesh> Create(IndexFormat format = IndexFormat::UInt16);
    /// A white rectangle at z = 0 that faces -z and shows a whole texture.
    [[nodiscard]] static Ref<Mesh> CreateQuad(const Rect& area);
    static void RegisterType();

    [[nodiscard]] std::span<const Vertex> Vertices() const noexcept { return m_Vertices; }
    /// For changing vertices in place. Ask again for each round of changes.
    [[nodiscard]] std::span<Vertex> EditVertices() noexcept;
    [[nodiscard]] std::span<const uint32_t> Indices() const noexcept { return m_Indices; }
    [[nodiscard]] int VertexCount() const noexcept { return static_cast<int>(m_Vertices.size()); }
    /// 16-bit indices widen by themselves once there are too many vertices for them.
    [[nodiscard]] IndexFormat GetIndexFormat() const noexcept;
    [[nodiscard]] const Bounds& GetBounds() const;
    /// Tells the device that it changes often.
    void MarkDynamic() noexcept { m_Dynamic = true; }

    void Clear() noexcept;
    /// Throws ArgumentException, and changes nothing, unless the indices make whole triangles of these vertices.
    void Set(std::span<const Vertex> vertices, std::span<const uint32_t> indices);
    /// As Set, but after what it holds, and with the positions moved by `matrix`.
    void Append(std::span<const Vertex> vertices, std::span<const uint32_t> indices, const Matrix4& matrix);
    /// Becomes all the sources, in order. Those that no longer exist are passed over.
    void Combine(std::span<const MeshPlacement> placements);

    /// Texture coordinate channel 0 (x and y only) or 1, one entry for each vertex.
    void SetUVs(int channel, std::span<const Vector4> values);

    /// For the renderer: the up-to-date copy on the device, which must exist.
    [[nodiscard]] DeviceId OnDevice();

private:
    void MarkChanged() noexcept;

    std::vector<Vertex> m_Vertices;
    std::vector<uint32_t> m_Indices;
    IndexFormat m_IndexFormat = IndexFormat::UInt16;
    bool m_Dynamic = false;
    bool m_Changed = true;
    mutable std::optional<Bounds> m_Bounds;
    DeviceResource m_Resource;
};

} // namespace Engine
