#pragma once

#include "base/Event.h"
#include "platform/ui/canvas/UIComponent.h"

#include <memory>
#include <optional>
#include <span>

namespace Engine {

class Camera;
class CanvasBatcher;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

/// Draws the graphics below it, parents before children and earlier siblings before later ones. A root canvas in screen
/// space places its own rectangle. A nested one takes mode, camera and scale from its root and is drawn in its turn,
/// unless it overrides sorting. Disabling a canvas hides all below it.
class Canvas final : public UIComponent {
public:
    Canvas();
    ~Canvas() override;

    [[nodiscard]] RenderMode GetRenderMode() const noexcept { return Root().m_RenderMode; }
    void SetRenderMode(RenderMode mode);
    [[nodiscard]] Ref<Camera> WorldCamera() const noexcept;
    void SetWorldCamera(Camera* camera);
    /// The camera for RectUtility. Null for an overlay, and a camera canvas without a camera is one.
    [[nodiscard]] Ref<Camera> EventCamera() const;
    [[nodiscard]] float PlaneDistance() const noexcept { return Root().m_PlaneDistance; }
    void SetPlaneDistance(float distance) noexcept { m_PlaneDistance = distance; }

    /// Higher layers, and within a layer higher orders, are drawn later.
    [[nodiscard]] int SortingLayer() const noexcept { return m_SortingLayer; }
    void SetSortingLayer(int layer) noexcept { m_SortingLayer = layer; }
    [[nodiscard]] int SortingOrder() const noexcept { return m_SortingOrder; }
    void SetSortingOrder(int order) noexcept { m_SortingOrder = order; }
    /// Takes a nested canvas out of its parent's order and masks.
    [[nodiscard]] bool OverrideSorting() const noexcept { return m_OverrideSorting; }
    void SetOverrideSorting(bool overrides) noexcept { m_OverrideSorting = overrides; }

    /// Pixels to a canvas unit. A factor that is not positive is ignored.
    [[nodiscard]] float ScaleFactor() const noexcept { return Root().m_ScaleFactor; }
    void SetScaleFactor(float factor);
    [[nodiscard]] float ReferencePixelsPerUnit() const noexcept { return Root().m_ReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float pixels);
    /// The size of what it is drawn on: the screen, or its camera's target.
    [[nodiscard]] Vector2 DisplaySize() const;

    [[nodiscard]] bool IsRootCanvas() const noexcept { return &Root() == this; }
    [[nodiscard]] Ref<Canvas> RootCanvas() const noexcept { return const_cast<Canvas*>(&Root()); }
    /// The nearest canvas on or above the node, enabled or not.
    [[nodiscard]] static Ref<Canvas> Above(const Transform* node) noexcept;

    /// Rebuilds all that is dirty now, as each frame does before it is drawn. Does nothing during a rebuild.
    static void ForceUpdateCanvases();
    /// Raised at the start of every such update.
    static inline Base::Event<> WillRenderCanvases;

    /// The visible canvases that sort on their own, the lowest first. Valid until the next call.
    [[nodiscard]] static std::span<Canvas* const> InDrawingOrder();
    /// The draw calls of a canvas that sorts on its own, brought up to date.
    [[nodiscard]] const CanvasBatcher& Batches();
    /// For walks down a canvas: false where the child is inactive or begins a canvas that is hidden or sorts apart.
    [[nodiscard]] static bool IsDrawnWithParent(const Transform& child) noexcept;

    static void RegisterType();

private:
    friend class RebuildQueue;

    struct Placement {
        Vector2 AnchorMin, AnchorMax, Pivot, SizeDelta;
        Vector3 Position, Scale;
        Quaternion Rotation;
    };

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnParentChanged() override;

    /// Has the frame loop update and draw canvases from now on.
    static void JoinFrameLoop();
    [[nodiscard]] const Canvas& Root() const noexcept;
    [[nodiscard]] bool IsHidden() const noexcept;
    void FitToDisplay();
    void RestoreOwnPlacement();

    RenderMode m_RenderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> m_Camera;
    float m_PlaneDistance = 100;
    int m_SortingLayer = 0;
    int m_SortingOrder = 0;
    bool m_OverrideSorting = false;
    float m_ScaleFactor = 1;
    float m_ReferencePixelsPerUnit = 100;
    /// What its rectangle was before it was fitted to the display.
    std::optional<Placement> m_OwnPlacement;
    std::unique_ptr<CanvasBatcher> m_Batcher;
};

} // namespace Engine
