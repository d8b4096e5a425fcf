/*
 * Turns components into draw batches and tells their objects when they come into or go out of
 * view. For each camera CollectBatches asks the derived class for a mesh and matrix through
 * ShapeFor, drops what lies outside the view and appends a batch for the rest. It also flags the
 * renderer as seen, and at the end of the frame AnnounceVisibility compares that flag with the
 * last known state. LineRenderer builds its mesh anew for each call, since the ribbon depends on
 * where the camera is.
 */
#include "platform/render/Renderer.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/render/Camera.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_access.hpp>

namespace Engine {
namespace {

/// Those that are visible, or were seen in this frame.
std::vector<Ref<Renderer>>& Watched() {
    static Base::Immortal<std::vector<Ref<Renderer>>> s_Renderers;
    return *s_Renderers;
}

/// False when the box lies wholly beyond one of the view's six planes.
bool MayBeInView(const Bounds& box, const Matrix4& toClipSpace) {
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {-1.0f, 1.0f}) {
            // A point is inside when -w <= x <= w in clip space, and likewise for y and z. Row 3
            // plus or minus the axis row gives each limit as a plane that is positive inside. As
            // the matrix includes the model's, the box can stay in mesh space.
            const Vector4 plane = glm::row(toClipSpace, 3) + side * glm::row(toClipSpace, axis);
            // Adds to the centre's value the most that any corner can gain. For the plane (1, 0,
            // 0, 1) and a centre at x = -3, extents of 1.5 give -0.5 and the box is out; extents
            // of 2 give 0 and it stays.
            if (glm::dot(plane, Vector4(box.Center, 1)) + glm::dot(glm::abs(Vector3(plane)), box.Extents) < 0) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

void Renderer::RegisterType() {
    Reflect::Class<Renderer>()
        .Base<Component>()
        .Field("Material", &Renderer::m_Material)
        .Field("SortingOrder", &Renderer::SortingOrder);
}

Ref<Material> Renderer::InstanceMaterial() {
    // A material set since the last request differs from the own copy, so the old copy is
    // destroyed and the new material copied. Repeated requests return the same copy.
    if (m_Material && m_Material != m_OwnMaterial) {
        Destroy(m_OwnMaterial);
        m_Material = m_OwnMaterial = m_Material->Copy();
    }
    return m_Material;
}

void Renderer::OnDestroy() {
    // The shared material is left alone, as other renderers may use it.
    Destroy(m_OwnMaterial);
}

void Renderer::AnnounceVisibility() {
    // In a frame without rendering no camera sees anything, and going on would report every
    // visible renderer as gone.
    if (!Time::WillRenderThisFrame()) {
        return;
    }
    // By index: a hook may have a camera render, which adds to the list.
    for (size_t i = 0; i < Watched().size(); ++i) {
        Renderer* renderer = Watched()[i];
        if (!renderer) {
            continue;
        }
        // Clears the flag for the next frame before the hook runs, so that a camera rendering
        // inside the hook can set it again.
        const bool seen = std::exchange(renderer->m_SeenThisFrame, false);
        // Only a change is reported: visible but not seen gives a call with false, visible and
        // seen gives none.
        if (std::exchange(renderer->m_Visible, seen) != seen) {
            renderer->GetSceneObject()->NotifyVisibilityChanged(seen);
        }
    }
    // Erasing waits until the loop is over, because it shifts the indices. Visible renderers stay
    // listed so that their leaving can be noticed.
    std::erase_if(Watched(), [](const Ref<Renderer>& r) { return !r || !(r->m_Visible || r->m_SeenThisFrame); });
}

void Renderer::CollectBatches(const Camera* camera, std::vector<DrawBatch>& batches) {
    if (!camera || !camera->SeesLayer(GetSceneObject()->Layer())) {
        return;
    }
    const auto [mesh, model] = ShapeFor(*camera);
    if (!mesh || !MayBeInView(mesh->GetBounds(), camera->ProjectionMatrix() * camera->WorldToCameraMatrix() * model)) {
        return;
    }

    // Reached only after the view test, so a culled renderer does not count as seen. One that is
    // visible, or was seen by an earlier camera this frame, is in the list already.
    if (!std::exchange(m_SeenThisFrame, true) && !m_Visible) {
        if (Watched().empty()) {
            FrameLoop::On(Phase::EndOfFrame).AddOnce(&AnnounceVisibility);
        }
        Watched().emplace_back(this);
    }
    // Overrides points at the member and copies nothing, so the renderer must outlive the batch.
    batches.push_back({.Geometry = mesh,
                       .Surface = m_Material,
                       .Model = model,
                       .SortingOrder = SortingOrder,
                       .Overrides = &m_Properties});
}

void MeshFilter::RegisterType() {
    Reflect::Class<MeshFilter>().Base<Component>().Field("Mesh", &MeshFilter::SharedMesh);
}

void MeshRenderer::RegisterType() {
    Reflect::Class<MeshRenderer>().Base<Renderer>();
}

Renderer::Shape MeshRenderer::ShapeFor(const Camera&) {
    const auto filter = GetComponent<MeshFilter>();
    // Without a filter the shape has no mesh, and CollectBatches skips it. The filter is looked up
    // each time, so a swapped mesh shows at the next collection.
    return filter ? Shape{filter->SharedMesh, GetTransform()->LocalToWorldMatrix()} : Shape{};
}

void LineRenderer::RegisterType() {
    Reflect::Class<LineRenderer>()
        .Base<Renderer>()
        .Field("StartWidth", &LineRenderer::StartWidth)
        .Field("EndWidth", &LineRenderer::EndWidth)
        .Field("StartColor", &LineRenderer::StartColor)
        .Field("EndColor", &LineRenderer::EndColor)
        .Field("UseWorldSpace", &LineRenderer::UseWorldSpace)
        .Field("Positions", &LineRenderer::m_Positions);
}

void LineRenderer::SetPositionCount(int count) {
    // Converted to the unsigned size that resize takes, -1 would become a huge number.
    if (count < 0) {
        throw Base::ArgumentOutOfRangeException("A line cannot have a negative number of points.");
    }
    m_Positions.resize(count);
}

Vector3 LineRenderer::GetPosition(int index) const {
    CheckIndex(index);
    return m_Positions[index];
}

void LineRenderer::SetPosition(int index, Vector3 position) {
    CheckIndex(index);
    m_Positions[index] = position;
}

Renderer::Shape LineRenderer::ShapeFor(const Camera& camera) {
    const int last = PositionCount() - 1;
    // A single point gives no direction to draw along.
    if (last < 1) {
        return {};
    }
    const Matrix4 toWorld = UseWorldSpace ? Matrix4(1) : GetTransform()->LocalToWorldMatrix();
    // Clamping lets the ends ask for neighbours they lack: at point 0 the direction below is
    // point(1) - point(0), while inner points use the neighbours on both sides.
    const auto point = [&](int i) { return Math::MultiplyPoint(toWorld, m_Positions[Math::Clamp(i, 0, last)]); };
    const auto eye = camera.GetTransform();
    // The mesh is built around the first point, which gives the line its distance for sorting.
    const Vector3 origin = point(0);

    m_Vertices.clear();
    m_Indices.clear();
    for (int i = 0; i <= last; ++i) {
        const float along = static_cast<float>(i) / static_cast<float>(last);
        // An orthographic camera looks along one direction everywhere. Otherwise the line of sight
        // differs from point to point.
        const Vector3 sight = camera.Orthographic ? eye->TransformDirection(Math::Forward) : point(i) - eye->Position();
        // The cross product is at right angles to both the sight and the line, which turns the
        // ribbon's flat side to the camera. Half the width goes to each side.
        const Vector3 side = Math::Normalized(glm::cross(sight, point(i + 1) - point(i - 1))) *
                             (Math::Lerp(StartWidth, EndWidth, along) / 2);
        const Color32 tint = Color32::From(Math::Lerp(StartColor, EndColor, along));
        m_Vertices.push_back({point(i) - origin - side, tint, {along, 0}});
        m_Vertices.push_back({point(i) - origin + side, tint, {along, 1}});
        // Each point adds two vertices, and each but the last starts a quad to the next. For i = 1
        // the triangles are 2, 3, 5 and 5, 4, 2; three points give 6 vertices and 12 indices.
        if (const uint32_t first = 2 * i; i < last) {
            m_Indices.insert(m_Indices.end(), {first, first + 1, first + 3, first + 3, first + 2, first});
        }
    }
    if (!m_Ribbon) {
        m_Ribbon = Mesh::Create();
        m_Ribbon->MarkDynamic();
    }
    m_Ribbon->Set(m_Vertices, m_Indices);
    // The matrix only moves the mesh by origin, which puts back what was subtracted from each
    // vertex.
    return {m_Ribbon, Math::Compose(origin, Quaternion(1, 0, 0, 0), Vector3(1))};
}

void LineRenderer::OnDestroy() {
    Destroy(m_Ribbon);
    // The base class still has its material copy to destroy.
    Renderer::OnDestroy();
}

void LineRenderer::CheckIndex(int index) const {
    if (index < 0 || index >= PositionCount()) {
        throw Base::ArgumentOutOfRangeException(
            fmt::format("A line of {} points has no point {}.", PositionCount(), index));
    }
}

} // namespace Engine
