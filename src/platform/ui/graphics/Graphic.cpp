/*
 * Gathers changes to a drawn element as dirty flags and later turns them into a mesh and a
 * material for its canvas renderer. Setters and life-cycle hooks mark what is stale and register
 * with the rebuild queue; Rebuild then runs UpdateGeometry and UpdateMaterial as the flags demand.
 * Raycast stands apart from this and asks the canvas groups and filters above whether a hit
 * counts.
 */
#include "platform/ui/graphics/Graphic.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/reflect/Class.h"
#include "platform/engine/Log.h"
#include "platform/render/Material.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "platform/ui/canvas/EnabledComponents.h"
#include "platform/ui/graphics/Masks.h"
#include "platform/ui/layout/LayoutRebuilder.h"

namespace Engine {

void Graphic::SetColor(Color color) {
    if (Change(m_Color, color)) {
        SetVerticesDirty();
    }
}

Ref<Material> Graphic::GetMaterial() {
    return m_Material ? m_Material : DefaultMaterial();
}

void Graphic::SetMaterial(Material* material) {
    if (Change(m_Material, material)) {
        SetMaterialDirty();
    }
}

Ref<Material> Graphic::DefaultMaterial() {
    return Material::DefaultUI();
}

Ref<Canvas> Graphic::GetCanvas() const noexcept {
    return Canvas::Above(GetTransform());
}

Ref<CanvasRenderer> Graphic::GetCanvasRenderer() const {
    return GetComponent<CanvasRenderer>();
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty() {
    if (IsActive()) {
        LayoutRebuilder::MarkLayoutForRebuild(GetRectTransform());
        LayoutDirtied.Raise();
    }
}

void Graphic::SetVerticesDirty() {
    if (IsActive()) {
        m_VerticesDirty = true;
        RebuildQueue::RegisterForGraphics(*this);
        VerticesDirtied.Raise();
    }
}

void Graphic::SetMaterialDirty() {
    if (IsActive()) {
        m_MaterialDirty = true;
        RebuildQueue::RegisterForGraphics(*this);
        MaterialDirtied.Raise();
    }
}

void Graphic::Rebuild(CanvasUpdate stage) {
    // The graphic may have been disabled since it registered. Flags left set do no harm, as
    // enabling marks everything anyway.
    if (stage != CanvasUpdate::PreRender || !IsActive()) {
        return;
    }
    // Cleared before the work, so that a change marked while the mesh is being built is kept for
    // another rebuild.
    if (std::exchange(m_VerticesDirty, false)) {
        UpdateGeometry();
    }
    if (std::exchange(m_MaterialDirty, false)) {
        UpdateMaterial();
    }
}

bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) {
    bool isValid = IsActive() && CanvasGroup::EffectOn(GetTransform()).BlocksRaycasts;
    for (const Transform* node = GetTransform(); node && isValid; node = node->Parent()) {
        ForEachEnabled<IRaycastFilter>(*node, [&](IRaycastFilter& filter) {
            // The walk over the filters goes on after a refusal, so the test of isValid keeps a
            // later filter from overturning it. Masks have a say only over a maskable graphic.
            if (isValid && (m_Maskable || !dynamic_cast<MaskBase*>(&filter))) {
                isValid = filter.IsRaycastLocationValid(screenPoint, eventCamera);
            }
        });
        // A canvas that is not drawn with its parent ends the walk; filters above it do not apply.
        if (!Canvas::IsDrawnWithParent(*node)) {
            break;
        }
    }
    return isValid;
}

void Graphic::AddRequiredComponents(SceneObject& owner) {
    UIComponent::AddRequiredComponents(owner);
    // UpdateGeometry and UpdateMaterial use the renderer without testing for null and rely on
    // this.
    owner.GetOrAddComponent<CanvasRenderer>();
}

void Graphic::OnEnable() {
    GetRectTransform()->Attached().Graphic = this;
    SetAllDirty();
}

void Graphic::OnDisable() {
    const auto rect = GetRectTransform();
    // If another graphic has taken this place since, the renderer is no longer this one's to
    // clear.
    if (rect->Attached().Graphic == this) {
        rect->Attached().Graphic = nullptr;
        if (const auto renderer = GetCanvasRenderer()) {
            renderer->Clear();
        }
    }
    // Marked directly, because SetLayoutDirty does nothing once the graphic is inactive.
    LayoutRebuilder::MarkLayoutForRebuild(rect);
}

void Graphic::OnRectSizeChanged() {
    SetVerticesDirty();
}

void Graphic::OnBeforeParentChanged() {
    // Marks the layout while the old parent is still in place; OnParentChanged does it again under
    // the new one.
    SetLayoutDirty();
}

void Graphic::OnParentChanged() {
    SetAllDirty();
}

void Graphic::OnPopulateMesh(VertexBuilder& mesh) {
    mesh.AddRect(GetRectTransform()->GetRect(), Color32::From(GetColor()), {0, 0, 1, 1});
}

void Graphic::UpdateGeometry() {
    // The builder is taken out while in use, because one graphic's fill step may update another.
    static Base::Immortal<VertexBuilder> s_Spare;
    VertexBuilder mesh = std::move(*s_Spare);
    // Returns the builder on every way out, so its storage can serve the next graphic.
    const Base::ScopeExit giveBack([&] { *s_Spare = std::move(mesh); });
    BuildMesh(mesh);
    GetCanvasRenderer()->SetGeometry(mesh.Vertices(), mesh.Indices());
}

void Graphic::UpdateMaterial() {
    // Comes first, so that GetMaterial falls back to the default instead of a destroyed material.
    ForgetIfMissing(m_Material, "material");
    GetCanvasRenderer()->SetMaterial(GetMaterial(), MainTexture());
}

void Graphic::BuildMesh(VertexBuilder& mesh) {
    mesh.Clear();
    if (const Rect rect = GetRectTransform()->GetRect(); rect.Width >= 0 && rect.Height >= 0) {
        OnPopulateMesh(mesh);
    }
    // Modifiers come last because they work on the filled mesh. They also run when a negative size
    // has left it empty.
    ForEachEnabled<IMeshModifier>(*this, [&](IMeshModifier& modifier) { modifier.ModifyMesh(mesh); });
}

void Graphic::ResizeTo(Vector2 size) {
    const auto rect = GetRectTransform();
    // With both anchors at one point the parent's size adds nothing. Stretched over a parent 200
    // wide, a delta of 50 would give a width of 250 instead of 50.
    rect->SetAnchorMax(rect->AnchorMin());
    rect->SetSizeDelta(size);
}

void Graphic::ReportMissing(std::string_view kind) const {
    Log::Warning(fmt::format("The {} of \"{}\" is missing; it is drawn without.", kind, Name()));
}

void Graphic::RegisterType() {
    // The dirty flags are not among the fields, since enabling sets them afresh.
    Reflect::Class<Graphic>()
        .Base<UIComponent>()
        .Field("Color", &Graphic::m_Color)
        .Field("Material", &Graphic::m_Material)
        .Field("RaycastTarget", &Graphic::m_RaycastTarget)
        .Field("Maskable", &Graphic::m_Maskable);
}

} // namespace Engine
