#pragma once

#include "base/Event.h"
#include "platform/ui/canvas/CanvasRenderer.h"
#include "platform/ui/canvas/RebuildQueue.h"
#include "platform/ui/graphics/VertexBuilder.h"

namespace Engine {

class Camera;

/// The base of all that a canvas draws; by itself a plain rectangle. Changes only set dirty flags: the work is done
/// once, before the frame is drawn. An override of a life-cycle hook must call the one here.
class Graphic : public UIComponent, public ICanvasElement {
public:
    [[nodiscard]] virtual Color GetColor() const { return m_Color; }
    virtual void SetColor(Color color);
    /// The default material while none is set.
    [[nodiscard]] virtual Ref<Material> GetMaterial();
    virtual void SetMaterial(Material* material);
    [[nodiscard]] static Ref<Material> DefaultMaterial();
    /// Null leaves it to the material, which is plain white by default.
    [[nodiscard]] virtual Ref<Texture> MainTexture() { return nullptr; }

    [[nodiscard]] bool RaycastTarget() const noexcept { return m_RaycastTarget; }
    void SetRaycastTarget(bool target) noexcept { m_RaycastTarget = target; }
    /// Whether masks above it apply to it.
    [[nodiscard]] bool Maskable() const noexcept { return m_Maskable; }
    void SetMaskable(bool maskable) noexcept { m_Maskable = maskable; }

    [[nodiscard]] Ref<Canvas> GetCanvas() const noexcept;
    [[nodiscard]] Ref<CanvasRenderer> GetCanvasRenderer() const;

    /// These do nothing while it is not active; enabling it marks everything.
    void SetAllDirty();
    virtual void SetLayoutDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    Base::Event<> LayoutDirtied;
    Base::Event<> VerticesDirtied;
    Base::Event<> MaterialDirtied;

    void Rebuild(CanvasUpdate stage) override;
    /// Gives the rectangle the size of the picture, if there is one.
    virtual void SetNativeSize() {}
    /// Whether the canvas groups, masks and filters on and above it let a hit at this point stand.
    [[nodiscard]] virtual bool Raycast(Vector2 screenPoint, const Camera* eventCamera);

    static void RegisterType();

protected:
    void AddRequiredComponents(SceneObject& owner) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnRectSizeChanged() override;
    void OnBeforeParentChanged() override;
    void OnParentChanged() override;

    /// The mesh-fill step. The builder comes empty.
    virtual void OnPopulateMesh(VertexBuilder& mesh);
    /// Builds the mesh and hands it to the canvas renderer.
    virtual void UpdateGeometry();
    virtual void UpdateMaterial();
    /// Clears the builder, fills it unless the rectangle's size is negative, and runs the mesh modifiers.
    void BuildMesh(VertexBuilder& mesh);
    /// Collapses the anchors and takes this size.
    void ResizeTo(Vector2 size);

    /// Logs, once, that an asset this graphic was given has since been destroyed.
    template <class T>
    void ForgetIfMissing(Ref<T>& asset, std::string_view kind) {
        if (!asset && asset.Id() != 0) {
            asset = nullptr;
            ReportMissing(kind);
        }
    }

    /// The material set on this graphic itself, if any.
    [[nodiscard]] const Ref<Material>& ExplicitMaterial() const noexcept { return m_Material; }

private:
    void ReportMissing(std::string_view kind) const;

    Color m_Color = Color::White();
    Ref<Material> m_Material;
    bool m_RaycastTarget = true;
    bool m_Maskable = true;
    bool m_VerticesDirty = false;
    bool m_MaterialDirty = false;
};

} // namespace Engine
