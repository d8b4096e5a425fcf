#pragma once

#include "platform/ui/graphics/Image.h"
#include "platform/ui/text/Text.h"
#include "ui/widgets/merge/IMergeMesh.h"

namespace KVN::MergeUI {

/// A control that builds a mesh of its own for the nearest MergeUIRender on or above it, or for the canvas when there
/// is none. Each vertex carries a mark in its second texture coordinates, by which a shader tells image from text.
template <class Control>
class MergeGraphic : public Control, public IMergeMesh {
public:
    [[nodiscard]] Engine::Ref<Engine::Mesh> Mesh() const override;
    [[nodiscard]] const std::string& Path() const override { return m_Path; }
    /// It holds until ResetPath.
    void SetPath(std::string path) override;
    [[nodiscard]] Engine::Ref<MergeUIRender> GetMergeUIRender() const override { return m_Render; }
    void SetMergeUIRender(MergeUIRender* render) override;
    void RefreshPath() override;
    /// Binds to the nearest renderer if it has none, and takes the path from the hierarchy. Without one, does nothing.
    void ResetPath();

    /// The material's, not the sprite's or the font's.
    [[nodiscard]] Engine::Ref<Engine::Texture> MainTexture() override;

protected:
    explicit MergeGraphic(Engine::Vector4 kindMark) noexcept : m_KindMark(kindMark) {}

    void OnEnable() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnRectSizeChanged() override;
    void UpdateGeometry() override;
    /// Writes the mark.
    virtual void AdjustMesh(Engine::Mesh& mesh);

    std::string m_Path;

private:
    void MarkRendererDirty();

    Engine::Vector4 m_KindMark;
    bool m_PathFollowsHierarchy = false;
    Engine::Ref<Engine::Mesh> m_Mesh;
    Engine::Ref<MergeUIRender> m_Render;
    Engine::Vector3 m_LastPosition{0};
    Engine::Quaternion m_LastRotation{0, 0, 0, 0};
    Engine::Vector3 m_LastScale{0};
};

extern template class MergeGraphic<Engine::Image>;
extern template class MergeGraphic<Engine::Text>;

class MergeImage : public MergeGraphic<Engine::Image> {
public:
    MergeImage() noexcept : MergeGraphic({0, 1, 0, 0}) {}

    static void RegisterType();
};

class MergeText : public MergeGraphic<Engine::Text> {
public:
    MergeText() noexcept : MergeGraphic({1, 0, 0, 0}) {}

    static void RegisterType();
};

} // namespace KVN::MergeUI
