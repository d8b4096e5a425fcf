#pragma once

#include "platform/engine/SceneObject.h"
#include "platform/render/Mesh.h"
#include "ui/widgets/merge/IMergeMesh.h"

#include <vector>

namespace Engine {
class Graphic;
class Material;
class MeshRenderer;
} // namespace Engine

namespace KVN::MergeUI {

namespace ExtentionMethods {
template <class T>
Engine::Ref<T> GetOrAddComponent(Engine::SceneObject& child) {
    return child.GetOrAddComponent<T>();
}
} // namespace ExtentionMethods

/// Draws the mergeable graphics below it as one mesh with one material. It does so through a mesh renderer, so its
/// canvas must be one that a camera draws. Moving a plain object between it and a graphic needs a MarkDirty.
class MergeUIRender : public Engine::Component {
public:
    /// Read at the first run.
    Engine::Ref<Engine::Material> m_material;
    /// Takes effect at the next combine.
    int CustomSortingOrder = 0;
    /// In drawing order, and paired index for index from the first run on.
    std::vector<Engine::Ref<Engine::Graphic>> Graphics;
    std::vector<Engine::Ref<IMergeMesh>> MergeMeshes;

    /// Asks for a combine in the next late update.
    void MarkDirty() noexcept { m_Dirty = true; }
    [[nodiscard]] bool IsMarkDirty() const noexcept { return m_Dirty; }
    /// The graphic is pending until the next late update or ReSortingOrder.
    void RegisterGraphic(Engine::Graphic* graphic, IMergeMesh* mergeMesh);
    void UnRegisterGraphic(Engine::Graphic* graphic, IMergeMesh* mergeMesh);
    /// Gives each pending graphic its place by its path.
    void ReSortingOrder();

    static void RegisterType();

protected:
    void OnEnable() override { MarkDirty(); }
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

private:
    struct Pending {
        Engine::Ref<Engine::Graphic> Graphic;
        Engine::Ref<IMergeMesh> MergeMesh;
    };

    void PairAuthoredGraphics();
    void OnCombineMesh();

    bool m_Dirty = false;
    bool m_OrderDirty = false;
    bool m_Paired = false;
    std::vector<Pending> m_Pending;
    std::vector<Engine::MeshPlacement> m_Placements;
    Engine::Ref<Engine::MeshRenderer> m_MeshRender;
    Engine::Ref<Engine::Mesh> m_Mesh;
};

} // namespace KVN::MergeUI
