#pragma once

#include "platform/engine/Component.h"
#include "platform/render/DrawBatch.h"

#include <vector>

namespace Engine {

/// A component that cameras draw while it is enabled. Its object hears when it enters or leaves the view of them all.
class Renderer : public Component, private DrawSource {
public:
    static void RegisterType();

    int SortingOrder = 0;

    [[nodiscard]] Ref<Material> SharedMaterial() const noexcept { return m_Material; }
    void SetSharedMaterial(Ref<Material> material) noexcept { m_Material = material; }
    /// Its own copy of the material, made on first request and destroyed with it. None without a material.
    [[nodiscard]] Ref<Material> InstanceMaterial();

    /// Values that override the material's for this renderer alone. Both copy.
    void GetPropertyBlock(PropertyBlock& result) const { result = m_Properties; }
    void SetPropertyBlock(const PropertyBlock& properties) { m_Properties = properties; }

    [[nodiscard]] bool IsVisible() const noexcept { return m_Visible; }

protected:
    struct Shape {
        Ref<Mesh> Geometry;
        Matrix4 Model{1};
    };

    [[nodiscard]] virtual Shape ShapeFor(const Camera& camera) = 0;

    void OnEnable() override { SetDrawing(true); }
    void OnDisable() override { SetDrawing(false); }
    void OnDestroy() override;

private:
    static void AnnounceVisibility();

    void CollectBatches(const Camera* camera, std::vector<DrawBatch>& batches) final;

    Ref<Material> m_Material;
    Ref<Material> m_OwnMaterial;
    PropertyBlock m_Properties;
    bool m_Visible = false;
    bool m_SeenThisFrame = false;
};

/// Holds the mesh that the MeshRenderer beside it draws.
class MeshFilter final : public Component {
public:
    static void RegisterType();

    Ref<Mesh> SharedMesh;
};

class MeshRenderer final : public Renderer {
public:
    static void RegisterType();

private:
    Shape ShapeFor(const Camera& camera) override;
};

/// A ribbon through points, turned to face the camera. The texture runs once along it.
class LineRenderer final : public Renderer {
public:
    static void RegisterType();

    float StartWidth = 1;
    float EndWidth = 1;
    Color StartColor = Color::White();
    Color EndColor = Color::White();
    /// Otherwise the points move with the object.
    bool UseWorldSpace = true;

    [[nodiscard]] int PositionCount() const noexcept { return static_cast<int>(m_Positions.size()); }
    /// These three throw ArgumentOutOfRangeException.
    void SetPositionCount(int count);
    [[nodiscard]] Vector3 GetPosition(int index) const;
    void SetPosition(int index, Vector3 position);

private:
    Shape ShapeFor(const Camera& camera) override;
    void OnDestroy() override;
    void CheckIndex(int index) const;

    std::vector<Vector3> m_Positions;
    std::vector<Vertex> m_Vertices;
    std::vector<uint32_t> m_Indices;
    Ref<Mesh> m_Ribbon;
};

} // namespace Engine
