#pragma once

#include "platform/engine/Ref.h"

namespace Engine {

class RectTransform;

/// The stages of a rebuild, in order: three for layout, then two for graphics.
enum class CanvasUpdate { Prelayout, Layout, PostLayout, PreRender, LatePreRender };

/// A component that can ask to be rebuilt before the next frame is drawn.
class ICanvasElement {
public:
    virtual ~ICanvasElement() = default;
    virtual void Rebuild(CanvasUpdate stage) = 0;

private:
    friend class RebuildQueue;

    bool m_AwaitsLayout = false;
    bool m_AwaitsGraphics = false;
};

/// What waits to be rebuilt. Asking twice is asking once, and destroyed elements drop out by themselves. What is asked
/// for during a rebuild is still done in that frame, up to a few rounds.
class RebuildQueue {
public:
    static void RegisterForLayout(ICanvasElement& element);
    static void RegisterForGraphics(ICanvasElement& element);

    [[nodiscard]] static bool IsRebuildingLayout() noexcept;
    [[nodiscard]] static bool IsRebuildingGraphics() noexcept;
    /// How many elements and layout roots have been rebuilt so far.
    [[nodiscard]] static uint64_t RebuildCount() noexcept;

private:
    friend class Canvas;
    friend class LayoutRebuilder;

    static void RegisterLayoutRoot(RectTransform& root);
    static void Flush();
    static void RunLayoutRound();
    static void RunGraphicsRound();
};

} // namespace Engine
