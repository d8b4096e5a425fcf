/*
 * Lets an image or text control hand its geometry to a shared renderer in place of the canvas.
 * UpdateGeometry builds and marks the control's own mesh, then either asks the renderer for a new
 * combine or gives the mesh to the canvas. SetMergeUIRender switches between the two. The enable,
 * disable, resize and move hooks mark the renderer dirty, since it reads mesh and transform at the
 * time it combines.
 */
#include "ui/widgets/merge/MergeGraphic.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/render/Material.h"
#include "ui/widgets/merge/MergeUIRender.h"

#include <fmt/format.h>

namespace KVN::MergeUI {

using Engine::Ref;

namespace {

constexpr float StillDistanceSquared = 9.9999994e-11f;
constexpr float StillRotationDot = 0.999999f;

bool IsStill(Engine::Vector3 before, Engine::Vector3 now) {
    return glm::dot(now - before, now - before) < StillDistanceSquared;
}

// Parents go in front of what is there, so a root at index 0, its child at 3 and that one's child
// at 12 give "000312".
std::string HierarchyPath(const Engine::Transform* node) {
    std::string path;
    for (; node; node = node->Parent()) {
        path.insert(0, fmt::format("{:02}", node->SiblingIndex()));
    }
    return path;
}

} // namespace

template <class Control>
Ref<Engine::Mesh> MergeGraphic<Control>::Mesh() const {
    return this->IsActiveAndEnabled() ? m_Mesh : nullptr;
}

template <class Control>
void MergeGraphic<Control>::SetPath(std::string path) {
    m_Path = std::move(path);
    m_PathFollowsHierarchy = false;
}

template <class Control>
void MergeGraphic<Control>::RefreshPath() {
    // A path given through SetPath is kept here, unless it is empty.
    if (m_PathFollowsHierarchy || m_Path.empty()) {
        m_Path = HierarchyPath(this->GetTransform());
        m_PathFollowsHierarchy = true;
    }
}

template <class Control>
void MergeGraphic<Control>::ResetPath() {
    if (!m_Render) {
        SetMergeUIRender(this->template GetComponentInParent<MergeUIRender>());
    }
    if (m_Render) {
        // Set first so that RefreshPath replaces even a path that was given by SetPath.
        m_PathFollowsHierarchy = true;
        RefreshPath();
    }
}

template <class Control>
void MergeGraphic<Control>::SetMergeUIRender(MergeUIRender* render) {
    MergeUIRender* previous = std::exchange(m_Render, render);
    if (previous == render) {
        return;
    }
    if (previous) {
        previous->UnRegisterGraphic(this, this);
    }
    if (render) {
        render->RegisterGraphic(this, this);
    }
    // The canvas must take the geometry over, or let go of it.
    this->SetVerticesDirty();
}

template <class Control>
Ref<Engine::Texture> MergeGraphic<Control>::MainTexture() {
    return this->GetMaterial()->MainTexture();
}

template <class Control>
void MergeGraphic<Control>::MarkRendererDirty() {
    if (m_Render) {
        m_Render->MarkDirty();
    }
}

template <class Control>
void MergeGraphic<Control>::OnEnable() {
    Control::OnEnable();
    MarkRendererDirty();
}

template <class Control>
void MergeGraphic<Control>::OnStart() {
    Control::OnStart();
    if (!m_Render) {
        ResetPath();
    }
}

template <class Control>
void MergeGraphic<Control>::OnLateUpdate() {
    Engine::Transform& transform = *this->GetTransform();
    if (!m_Render || !transform.HasChanged()) {
        return;
    }
    transform.SetHasChanged(false);
    // The pose is compared with the last one recorded, not with the last frame's, so slow drift
    // adds up until it counts. The recorded rotation starts as all zeros, whose dot product is 0,
    // so the first change passes.
    if (!m_Render->IsMarkDirty() && IsStill(m_LastPosition, transform.LocalPosition()) &&
        IsStill(m_LastScale, transform.LocalScale()) &&
        glm::dot(m_LastRotation, transform.LocalRotation()) > StillRotationDot) {
        return;
    }
    m_LastPosition = transform.LocalPosition();
    m_LastRotation = transform.LocalRotation();
    m_LastScale = transform.LocalScale();
    m_Render->MarkDirty();
}

template <class Control>
void MergeGraphic<Control>::OnDisable() {
    Control::OnDisable();
    MarkRendererDirty();
}

template <class Control>
void MergeGraphic<Control>::OnDestroy() {
    // Leaves the renderer's lists before the mesh goes, so that no later combine picks it up.
    SetMergeUIRender(nullptr);
    Engine::Destroy(m_Mesh);
    Control::OnDestroy();
}

template <class Control>
void MergeGraphic<Control>::OnRectSizeChanged() {
    Control::OnRectSizeChanged();
    MarkRendererDirty();
}

template <class Control>
void MergeGraphic<Control>::UpdateGeometry() {
    if (!m_Mesh) {
        m_Mesh = Engine::Mesh::Create();
        m_Mesh->MarkDynamic();
    }
    // The builder is shared by the controls of one type, so its content must be in m_Mesh before
    // another is built.
    static Base::Immortal<Engine::VertexBuilder> s_Builder;
    this->BuildMesh(*s_Builder);
    s_Builder->FillMesh(*m_Mesh);
    AdjustMesh(*m_Mesh);
    if (m_Render) {
        // Otherwise the canvas would go on drawing what the renderer now draws.
        this->GetCanvasRenderer()->Clear();
        m_Render->MarkDirty();
    } else {
        this->GetCanvasRenderer()->SetMesh(m_Mesh);
    }
}

template <class Control>
void MergeGraphic<Control>::AdjustMesh(Engine::Mesh& mesh) {
    for (Engine::Vertex& vertex : mesh.EditVertices()) {
        vertex.UV1 = m_KindMark;
    }
}

// The member templates are defined in this source, so a further control type needs its own line
// here.
template class MergeGraphic<Engine::Image>;
template class MergeGraphic<Engine::Text>;

void MergeImage::RegisterType() {
    Reflect::Class<MergeImage>().Base<Engine::Image>();
}

void MergeText::RegisterType() {
    Reflect::Class<MergeText>().Base<Engine::Text>().Field("_path", &MergeText::m_Path);
}

} // namespace KVN::MergeUI
