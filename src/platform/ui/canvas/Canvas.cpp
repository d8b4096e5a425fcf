/*
 * Keeps the enabled canvases in one registry, fits screen-space root canvases to their display and
 * supplies draw calls in sorted order. An update raises WillRenderCanvases, refits the canvases
 * and flushes the rebuild queue. Drawing then walks the sorted canvases, skips those the given
 * camera does not see and takes the calls of the others from their batchers. A fitted canvas
 * remembers its own rectangle and gets it back when it is nested or goes to world space.
 */
#include "platform/ui/canvas/Canvas.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "base/reflect/Class.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Rendering.h"
#include "platform/ui/canvas/CanvasBatcher.h"
#include "platform/ui/canvas/RebuildQueue.h"

namespace Engine {
namespace {

// The renderer sorts by one number: the layer goes above the sixteen bits of the order.
int RendererOrder(const Canvas& canvas) {
    // Holding both numbers to ±32767 keeps layers apart and the sum within an int. Layer 1 with
    // order -32767 gives 32769, still above layer 0 with order 32767.
    const auto narrow = [](int value) { return std::clamp(value, -INT16_MAX, +INT16_MAX); };
    return narrow(canvas.SortingLayer()) * (1 << 16) + narrow(canvas.SortingOrder());
}

bool IsSeenBy(const Canvas& canvas, const Camera* camera) {
    const bool inWorld = canvas.GetRenderMode() == RenderMode::WorldSpace;
    // A null camera asks for the overlays, which are screen-space canvases with no camera to draw
    // them.
    if (!camera) {
        return !inWorld && !canvas.WorldCamera();
    }
    return (inWorld || canvas.WorldCamera() == camera) && camera->SeesLayer(canvas.GetSceneObject()->Layer());
}

// Overlays come after every camera. Between equals, the older canvas is the lower.
auto DrawingKey(const Canvas& canvas) {
    const auto camera = canvas.EventCamera();
    const bool isOverlay = !camera && canvas.GetRenderMode() != RenderMode::WorldSpace;
    // Compared from left to right, so camera depth outweighs layer and order, and at equal order a
    // root canvas comes before a nested one.
    return std::tuple(isOverlay, camera ? camera->Depth : 0, RendererOrder(canvas), !canvas.IsRootCanvas(),
                      canvas.InstanceId());
}

// One source draws all canvases, so that drawing and hit testing go by the same order.
struct Registry final : DrawSource {
    std::vector<Canvas*> Enabled;
    std::vector<std::pair<decltype(DrawingKey(std::declval<Canvas>())), Canvas*>> Keyed;
    std::vector<Canvas*> Sorted;
    bool IsUpdating = false;

    using DrawSource::SetDrawing;

    void CollectBatches(const Camera* camera, std::vector<DrawBatch>& batches) override {
        for (Canvas* canvas : Canvas::InDrawingOrder()) {
            if (!IsSeenBy(*canvas, camera)) {
                continue;
            }
            // Batches are in the space of the root canvas, even those of a nested one, so the
            // root's matrix takes them to the world.
            const Matrix4 model = canvas->RootCanvas()->GetTransform()->LocalToWorldMatrix();
            for (const DrawBatch& batch : canvas->Batches().DrawCalls()) {
                DrawBatch& added = batches.emplace_back(batch);
                added.Model = model;
                added.SortingOrder = RendererOrder(*canvas);
            }
        }
    }
};

Registry& Get() {
    static Base::Immortal<Registry> s_Registry;
    return *s_Registry;
}

void SetPlacement(Transform& node, Vector3 position, Quaternion rotation, Vector3 scale) {
    if (const auto parent = node.Parent()) {
        const Vector3 inherited = parent->LossyScale();
        position = parent->InverseTransformPoint(position);
        rotation = glm::conjugate(parent->Rotation()) * rotation;
        // Where the parent's scale is 0 on an axis, mix puts 1 in its place to avoid dividing by
        // zero. Under a parent scaled by 2, a wanted scale of 1 becomes 0.5.
        scale /= glm::mix(inherited, Vector3(1), glm::equal(inherited, Vector3(0)));
    }
    // Only real changes, or everything on the canvas would count as moved in every frame.
    if (!Math::Approximately(node.LocalPosition(), position)) {
        node.SetLocalPosition(position);
    }
    if (node.LocalRotation() != rotation) {
        node.SetLocalRotation(rotation);
    }
    if (node.LocalScale() != scale) {
        node.SetLocalScale(scale);
    }
}

} // namespace

Canvas::Canvas() : m_Batcher(std::make_unique<CanvasBatcher>()) {}

Canvas::~Canvas() = default;

void Canvas::SetRenderMode(RenderMode mode) {
    m_RenderMode = mode;
    // These two calls exclude each other: restoring skips a screen-space root, and fitting skips
    // everything else.
    RestoreOwnPlacement();
    FitToDisplay();
}

Ref<Camera> Canvas::WorldCamera() const noexcept {
    const Canvas& root = Root();
    return root.m_RenderMode == RenderMode::ScreenSpaceOverlay ? nullptr : root.m_Camera;
}

void Canvas::SetWorldCamera(Camera* camera) {
    m_Camera = camera;
    FitToDisplay();
}

Ref<Camera> Canvas::EventCamera() const {
    const auto camera = WorldCamera();
    return !camera && GetRenderMode() == RenderMode::WorldSpace ? Camera::Main() : camera;
}

void Canvas::SetScaleFactor(float factor) {
    // The comparison also turns away NaN. Fitting comes before the broadcast, so components below
    // react to the new size.
    if (factor > 0 && Change(m_ScaleFactor, factor)) {
        FitToDisplay();
        Broadcast(&UIComponent::OnCanvasHierarchyChanged);
    }
}

void Canvas::SetReferencePixelsPerUnit(float pixels) {
    if (pixels > 0 && Change(m_ReferencePixelsPerUnit, pixels)) {
        Broadcast(&UIComponent::OnCanvasHierarchyChanged);
    }
}

Vector2 Canvas::DisplaySize() const {
    const auto camera = WorldCamera();
    return camera ? Vector2(camera->PixelWidth(), camera->PixelHeight()) : Screen::Size();
}

Ref<Canvas> Canvas::Above(const Transform* node) noexcept {
    for (; node; node = node->Parent()) {
        // OnCreate sets the attachment and OnDisable leaves it, which is why a disabled canvas is
        // found too.
        if (const auto* rect = dynamic_cast<const RectTransform*>(node); rect && rect->Attached().Canvas) {
            return rect->Attached().Canvas;
        }
    }
    return nullptr;
}

bool Canvas::IsDrawnWithParent(const Transform& child) noexcept {
    const auto* rect = dynamic_cast<const RectTransform*>(&child);
    const Canvas* canvas = rect ? rect->Attached().Canvas.Get() : nullptr;
    // Walks come from above, where the parent has already passed, so the child's own active flag
    // is enough.
    return child.GetSceneObject()->ActiveSelf() && (!canvas || (canvas->Enabled() && !canvas->m_OverrideSorting));
}

const Canvas& Canvas::Root() const noexcept {
    const Transform* node = GetTransform();
    const Canvas* outer = node ? Above(node->Parent()).Get() : nullptr;
    return outer ? outer->Root() : *this;
}

bool Canvas::IsHidden() const noexcept {
    const Canvas* outer = Above(GetTransform()->Parent());
    return !Enabled() || (outer && outer->IsHidden());
}

void Canvas::ForceUpdateCanvases() {
    Registry& registry = Get();
    // A handler or rebuild that calls back in here returns at once. The scope exit clears the flag
    // even when an exception leaves.
    if (std::exchange(registry.IsUpdating, true)) {
        return;
    }
    const Base::ScopeExit done([&] { registry.IsUpdating = false; });
    RaiseLogged(WillRenderCanvases);
    // By index: a resize handler may enable or disable canvases.
    for (size_t i = 0; i < registry.Enabled.size(); ++i) {
        // Repeated fitting is what follows a resized screen, a moved camera or a new plane
        // distance, whose setter does no fitting. It precedes the flush so that rebuilds see the
        // final size.
        registry.Enabled[i]->FitToDisplay();
    }
    RebuildQueue::Flush();
}

std::span<Canvas* const> Canvas::InDrawingOrder() {
    Registry& registry = Get();
    registry.Keyed.clear();
    for (Canvas* canvas : registry.Enabled) {
        // A nested canvas that does not override sorting is left out, because the batcher of the
        // canvas above already collects its graphics.
        if ((canvas->m_OverrideSorting || canvas->IsRootCanvas()) && !canvas->IsHidden()) {
            registry.Keyed.emplace_back(DrawingKey(*canvas), canvas);
        }
    }
    std::sort(registry.Keyed.begin(), registry.Keyed.end());
    registry.Sorted.clear();
    for (const auto& entry : registry.Keyed) {
        registry.Sorted.push_back(entry.second);
    }
    return registry.Sorted;
}

const CanvasBatcher& Canvas::Batches() {
    m_Batcher->Update(*this);
    return *m_Batcher;
}

void Canvas::JoinFrameLoop() {
    // A static local is initialised once, so the handlers are added once however many canvases are
    // enabled.
    [[maybe_unused]] static const bool s_Joined = [] {
        FrameLoop::On(Phase::PreRender).Add(&ForceUpdateCanvases);
        Rendering::BeforeRender.Add(&ForceUpdateCanvases);
        return true;
    }();
}

void Canvas::OnCreate() {
    GetRectTransform()->Attached().Canvas = this;
}

void Canvas::OnEnable() {
    JoinFrameLoop();
    Get().Enabled.push_back(this);
    Get().SetDrawing(true);
    RestoreOwnPlacement();
    FitToDisplay();
    Broadcast(&UIComponent::OnCanvasHierarchyChanged);
}

void Canvas::OnDisable() {
    std::erase(Get().Enabled, this);
    Get().SetDrawing(!Get().Enabled.empty());
    Broadcast(&UIComponent::OnCanvasHierarchyChanged);
}

void Canvas::OnDestroy() {
    m_Batcher->Release();
}

void Canvas::OnParentChanged() {
    RestoreOwnPlacement();
    FitToDisplay();
}

// A window is often made with no parent, and is a root canvas only until it is put in its place.
void Canvas::RestoreOwnPlacement() {
    if (!m_OwnPlacement || (IsRootCanvas() && m_RenderMode != RenderMode::WorldSpace)) {
        return;
    }
    // Emptied as it is read, so the next fit records afresh. A 400 by 300 window made without a
    // parent is stretched to the display, and gets 400 by 300 back here once nested.
    const Placement own = *std::exchange(m_OwnPlacement, std::nullopt);
    RectTransform& rect = *GetRectTransform();
    rect.SetAnchors(own.AnchorMin, own.AnchorMax);
    rect.SetPivot(own.Pivot);
    rect.SetSizeDelta(own.SizeDelta);
    rect.SetAnchoredPosition3D(own.Position);
    rect.SetLocalScale(own.Scale);
    rect.SetLocalRotation(own.Rotation);
}

void Canvas::FitToDisplay() {
    if (!IsActiveAndEnabled() || m_RenderMode == RenderMode::WorldSpace || !IsRootCanvas()) {
        return;
    }
    const Vector2 display = DisplaySize();
    RectTransform& rect = *GetRectTransform();
    // Only the first fit records; a later one would save the fitted rectangle over the canvas's
    // own.
    if (!m_OwnPlacement) {
        m_OwnPlacement = {rect.AnchorMin(),          rect.AnchorMax(),  rect.Pivot(),        rect.SizeDelta(),
                          rect.AnchoredPosition3D(), rect.LocalScale(), rect.LocalRotation()};
    }
    rect.SetAnchors({0, 0}, {0, 0});
    rect.SetPivot({0.5f, 0.5f});
    if (const auto camera = WorldCamera()) {
        const Transform& eye = *camera->GetTransform();
        // The height seen at the plane, divided by the display's height in pixels. A half height
        // of 5 over 1000 pixels makes a pixel 0.01 units, and a scale factor of 2 then gives a
        // scale of 0.02.
        const float unitsPerPixel = 2 * camera->HalfHeightAt(m_PlaneDistance) / display.y;
        SetPlacement(rect, eye.Position() + eye.Forward() * m_PlaneDistance, eye.Rotation(),
                     Vector3(unitsPerPixel * m_ScaleFactor));
    } else {
        SetPlacement(rect, {display * 0.5f, 0}, Quaternion(1, 0, 0, 0), Vector3(m_ScaleFactor));
    }
    // With both anchors in one corner, the size delta is the whole size. At factor 2, a display of
    // 1920 by 1080 gives 960 by 540 canvas units, which the scale set above stretches back over
    // the display.
    rect.SetSizeDelta(display / m_ScaleFactor);
}

void Canvas::RegisterType() {
    Reflect::Enum<RenderMode>().Values({"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"});
    Reflect::Class<Canvas>()
        .Base<UIComponent>()
        .Field("RenderMode", &Canvas::m_RenderMode)
        .Field("WorldCamera", &Canvas::m_Camera)
        .Field("PlaneDistance", &Canvas::m_PlaneDistance)
        .Field("SortingLayer", &Canvas::m_SortingLayer)
        .Field("SortingOrder", &Canvas::m_SortingOrder)
        .Field("OverrideSorting", &Canvas::m_OverrideSorting);
}

} // namespace Engine
