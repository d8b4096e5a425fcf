/*
 * Combines the meshes of registered graphics into one, ordered by path, and draws it through a
 * mesh renderer on the same object. Registering merely queues a graphic and sets flags;
 * OnLateUpdate does the work, sorting first and combining second, because sorting asks for a
 * combine. Graphics and MergeMeshes are parallel lists, so an index must mean the same graphic in
 * both.
 */
#include "ui/widgets/merge/MergeUIRender.h"

#include "base/reflect/Class.h"
#include "platform/engine/Log.h"
#include "platform/render/Renderer.h"
#include "platform/ui/graphics/Graphic.h"

#include <algorithm>

namespace KVN::MergeUI {

using Engine::Graphic;
using Engine::Ref;

void MergeUIRender::RegisterGraphic(Graphic* graphic, IMergeMesh* mergeMesh) {
    MarkDirty();
    const Ref<Graphic> key = graphic;
    if (graphic && mergeMesh && std::ranges::find(Graphics, key) == Graphics.end() &&
        std::ranges::find(m_Pending, key, &Pending::Graphic) == m_Pending.end()) {
        // It waits in m_Pending because its path may not be known yet: MergeGraphic::ResetPath
        // registers first and works the path out afterwards.
        m_Pending.push_back({key, mergeMesh});
        m_OrderDirty = true;
    }
}

void MergeUIRender::UnRegisterGraphic(Graphic* graphic, IMergeMesh* mergeMesh) {
    const Ref<Graphic> key = graphic;
    std::erase(Graphics, key);
    std::erase(MergeMeshes, Ref(mergeMesh));
    std::erase_if(m_Pending, [&](const Pending& pending) { return pending.Graphic == key; });
    MarkDirty();
}

void MergeUIRender::ReSortingOrder() {
    PairAuthoredGraphics();
    if (Graphics.size() != MergeMeshes.size()) {
        Engine::Log::Error("[MergeUIRender] components count is not correct");
        return;
    }
    if (m_Pending.empty()) {
        return;
    }
    for (IMergeMesh* registered : MergeMeshes) {
        if (registered) {
            registered->RefreshPath();
        }
    }
    // A newcomer goes before the first greater path, so "0002" lands between "0001" and "0003",
    // and after any equal one. Those already placed are not moved.
    for (const auto& [graphic, mergeMesh] : std::exchange(m_Pending, {})) {
        if (!mergeMesh) {
            continue;
        }
        mergeMesh->RefreshPath();
        const std::string& path = mergeMesh->Path();
        const auto place =
            std::ranges::find_if(MergeMeshes, [&](const IMergeMesh* other) { return other && other->Path() > path; });
        // Graphics comes first because it needs the index while place is still valid; the insert
        // into MergeMeshes invalidates it.
        Graphics.insert(Graphics.begin() + (place - MergeMeshes.begin()), graphic);
        MergeMeshes.insert(place, mergeMesh);
    }
    MarkDirty();
}

void MergeUIRender::PairAuthoredGraphics() {
    if (std::exchange(m_Paired, true)) {
        return;
    }
    MergeMeshes.clear();
    for (const Ref<Graphic>& graphic : Graphics) {
        // A null entry holds the place of a graphic that is gone or offers no mesh, which keeps
        // the indices aligned.
        MergeMeshes.push_back(graphic ? graphic->GetComponent<IMergeMesh>() : nullptr);
    }
}

void MergeUIRender::OnStart() {
    PairAuthoredGraphics();
    m_MeshRender = ExtentionMethods::GetOrAddComponent<Engine::MeshRenderer>(*GetSceneObject());
    m_MeshRender->SetSharedMaterial(m_material);
    m_Mesh = Engine::Mesh::Create();
    m_Mesh->MarkDynamic();
    ExtentionMethods::GetOrAddComponent<Engine::MeshFilter>(*GetSceneObject())->SharedMesh = m_Mesh;
}

void MergeUIRender::OnLateUpdate() {
    if (std::exchange(m_OrderDirty, false)) {
        ReSortingOrder();
    }
    if (std::exchange(m_Dirty, false)) {
        OnCombineMesh();
    }
}

void MergeUIRender::OnDestroy() {
    Engine::Destroy(m_Mesh);
    // Graphics that outlive it go back to the canvas.
    for (Graphic* graphic : std::vector(Graphics)) {
        if (graphic) {
            graphic->SetVerticesDirty();
        }
    }
}

void MergeUIRender::OnCombineMesh() {
    const Engine::Matrix4 toLocal = GetTransform()->WorldToLocalMatrix();
    m_Placements.clear();
    for (size_t i = 0; i < std::min(Graphics.size(), MergeMeshes.size()); ++i) {
        if (const auto mesh = Graphics[i] && MergeMeshes[i] ? MergeMeshes[i]->Mesh() : nullptr) {
            // Vertices go from the graphic's space through the world into this object's. With
            // neither rotated nor scaled, this object at x 100 and the graphic at 130, a vertex at
            // 5 ends at 35.
            m_Placements.push_back({mesh, toLocal * Graphics[i]->GetTransform()->LocalToWorldMatrix()});
        }
    }
    const bool draws = !m_Placements.empty();
    // When graphics are listed but none has a mesh now, the old mesh is kept and the renderer
    // merely switched off.
    if (draws || Graphics.empty()) {
        m_Mesh->Combine(m_Placements);
    }
    if (m_MeshRender) {
        m_MeshRender->SetEnabled(draws);
        m_MeshRender->SortingOrder = CustomSortingOrder;
    }
}

void MergeUIRender::RegisterType() {
    Reflect::Class<MergeUIRender>()
        .Base<Engine::Component>()
        .Field("m_material", &MergeUIRender::m_material)
        .Field("CustomSortingOrder", &MergeUIRender::CustomSortingOrder)
        .Field("Graphics", &MergeUIRender::Graphics);
}

} // namespace KVN::MergeUI
