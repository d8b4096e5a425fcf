/*
 * Keeps vertices and triangle indices in main memory and copies them to the graphics device when a
 * draw asks for them. Set, Append, Combine and the other editing methods change only the vectors
 * and call MarkChanged, which sets one flag for the device copy and drops the cached bounds.
 * OnDevice and GetBounds then do the pending work on the next request, so several edits between
 * two draws cost one upload.
 */
#include "platform/render/Mesh.h"

#include "base/reflect/Class.h"
#include "platform/render/GraphicsDevice.h"

#include <algorithm>

namespace Engine {
namespace {

/// The index 0xFFFF restarts a primitive.
constexpr size_t MaxNarrowVertices = 0xFFFF;

// No indices at all pass, since 0 is a multiple of 3. With 4 vertices the indices 0 to 3 are valid
// and 4 throws.
void CheckTriangles(size_t vertexCount, std::span<const uint32_t> indices) {
    if (indices.size() % 3 != 0 || std::ranges::any_of(indices, [&](uint32_t index) { return index >= vertexCount; })) {
        throw Base::ArgumentException("The indices do not make whole triangles of the mesh's vertices.");
    }
}

void CheckChannel(int channel) {
    if (channel != 0 && channel != 1) {
        throw Base::ArgumentOutOfRangeException("A mesh has the texture coordinate channels 0 and 1.");
    }
}

} // namespace

Ref<Mesh> Mesh::Create(IndexFormat format) {
    const auto mesh = Engine::Create<Mesh>();
    mesh->m_IndexFormat = format;
    return mesh;
}

Ref<Mesh> Mesh::CreateQuad(const Rect& area) {
    const auto mesh = Create();
    for (Vector2 corner : {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)}) {
        mesh->m_Vertices.push_back({.Position = {area.Min() + corner * area.Size(), 0}, .UV0 = corner});
    }
    // The corners run (0,0), (0,1), (1,1), (1,0), so both triangles share the diagonal from 0 to 2
    // and wind the same way.
    mesh->m_Indices = {0, 1, 2, 2, 3, 0};
    return mesh;
}

void Mesh::RegisterType() {
    Reflect::Class<Mesh>().Base<Asset>().Property("VertexCount", &Mesh::VertexCount);
}

// The change is marked before the caller writes. Once OnDevice or GetBounds has run, further
// writes through the same span go unnoticed, so a new span is needed.
std::span<Vertex> Mesh::EditVertices() noexcept {
    MarkChanged();
    return m_Vertices;
}

// 65535 vertices end at index 65534 and still fit 16 bits. One more would need 65535, the restart
// value.
IndexFormat Mesh::GetIndexFormat() const noexcept {
    return m_Vertices.size() > MaxNarrowVertices ? IndexFormat::UInt32 : m_IndexFormat;
}

const Bounds& Mesh::GetBounds() const {
    if (!m_Bounds) {
        // Starting from the first vertex keeps the origin out of the box unless the mesh reaches
        // it. An empty mesh gets a box of no size at the origin.
        Vector3 min = m_Vertices.empty() ? Vector3(0) : m_Vertices.front().Position, max = min;
        for (const Vertex& vertex : m_Vertices) {
            min = glm::min(min, vertex.Position);
            max = glm::max(max, vertex.Position);
        }
        m_Bounds = Bounds::FromMinMax(min, max);
    }
    return *m_Bounds;
}

void Mesh::Clear() noexcept {
    m_Vertices.clear();
    m_Indices.clear();
    MarkChanged();
}

void Mesh::Set(std::span<const Vertex> vertices, std::span<const uint32_t> indices) {
    CheckTriangles(vertices.size(), indices);
    // Either view may be of what the mesh holds already.
    if (vertices.data() != m_Vertices.data()) {
        m_Vertices.assign(vertices.begin(), vertices.end());
    }
    if (indices.data() != m_Indices.data()) {
        m_Indices.assign(indices.begin(), indices.end());
    }
    // A view that starts where the mesh's own data starts was not copied, so this cuts it to
    // length: passing the first 3 of 4 vertices leaves 3.
    m_Vertices.resize(vertices.size());
    m_Indices.resize(indices.size());
    MarkChanged();
}

void Mesh::Append(std::span<const Vertex> vertices, std::span<const uint32_t> indices, const Matrix4& matrix) {
    CheckTriangles(vertices.size(), indices);
    // Taken before the loop adds vertices. With 4 vertices held, the incoming indices 0, 1, 2
    // become 4, 5, 6.
    const auto first = static_cast<uint32_t>(m_Vertices.size());
    for (Vertex vertex : vertices) {
        vertex.Position = Vector3(matrix * Vector4(vertex.Position, 1));
        m_Vertices.push_back(vertex);
    }
    for (uint32_t index : indices) {
        m_Indices.push_back(first + index);
    }
    MarkChanged();
}

void Mesh::Combine(std::span<const MeshPlacement> placements) {
    // Checked before Clear, which would empty this mesh before it could be read as a source.
    if (std::ranges::any_of(placements, [this](const MeshPlacement& placement) { return placement.Source == this; })) {
        throw Base::ArgumentException("A mesh cannot be combined into itself.");
    }
    Clear();
    for (const auto& [source, matrix] : placements) {
        if (source) {
            Append(source->m_Vertices, source->m_Indices, matrix);
        }
    }
}

void Mesh::SetUVs(int channel, std::span<const Vector4> values) {
    CheckChannel(channel);
    if (values.size() != m_Vertices.size()) {
        throw Base::ArgumentException("There must be one texture coordinate for each vertex.");
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (channel == 0) {
            m_Vertices[i].UV0 = Vector2(values[i]);
        } else {
            m_Vertices[i].UV1 = values[i];
        }
    }
    MarkChanged();
}

DeviceId Mesh::OnDevice() {
    GraphicsDevice& device = *GraphicsDevice::Current();
    if (!m_Resource.Id()) {
        m_Resource.Reset(device.CreateMesh());
        m_Changed = true;
    }
    // A new device mesh holds nothing yet, so creating one forces this upload even when the
    // vectors have not changed.
    if (std::exchange(m_Changed, false)) {
        device.UpdateMesh(m_Resource.Id(), m_Vertices, m_Indices, GetIndexFormat(), m_Dynamic);
    }
    return m_Resource.Id();
}

void Mesh::MarkChanged() noexcept {
    m_Changed = true;
    m_Bounds.reset();
}

} // namespace Engine
