/*
 * Copies the sorting order of a canvas further up, plus an offset, to this object's canvas or its
 * renderers. OnStart finds the canvases; OnUpdate then calls Apply for six frames and idles until
 * SetOffsetOrder resets the count. isUI must be settled before the start, because m_Canvas is
 * looked up only there.
 */
#include "ui/widgets/scene/SyncCanvasSortLayer.h"

#include "base/reflect/Class.h"
#include "core/scene/GameObjectExtensions.h"
#include "platform/render/Renderer.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/input/GraphicRaycaster.h"

namespace Script::Utils {
namespace {

constexpr int FollowedFrames = 6;

} // namespace

void SyncCanvasSortLayer::SetOffsetOrder(int offsetOrder) noexcept {
    mOfferOrder = offsetOrder;
    m_UpdateCount = 0;
}

void SyncCanvasSortLayer::OnStart() {
    if (!isUI) {
        m_CanvasParent = GetComponentInParent<Engine::Canvas>();
        return;
    }
    // By default the search begins one level up, so that it cannot stop at this object's own
    // canvas.
    if (!parent) {
        parent = KVN::ObjectOf(GetTransform()->Parent());
    }
    m_CanvasParent = parent ? parent->GetComponentInParent<Engine::Canvas>() : nullptr;
    m_Canvas = GetComponent<Engine::Canvas>();
    // Only an added canvas is told to override sorting; one already there keeps its setting.
    if (!m_Canvas) {
        m_Canvas = GetSceneObject()->AddComponent<Engine::Canvas>();
        m_Canvas->SetOverrideSorting(true);
    }
    GetSceneObject()->GetOrAddComponent<Engine::GraphicRaycaster>();
}

void SyncCanvasSortLayer::OnUpdate() {
    if (m_UpdateCount < FollowedFrames) {
        ++m_UpdateCount;
        Apply();
    }
}

void SyncCanvasSortLayer::Apply() {
    if (!m_CanvasParent) {
        return;
    }
    // A followed order of 10 and an offset of 1 give 11.
    const int order = Base::WrappingAdd(m_CanvasParent->SortingOrder(), mOfferOrder);
    if (isUI) {
        return m_Canvas->SetSortingOrder(order);
    }
    // Looked up on each call, so renderers added during the followed frames are sorted too.
    for (const auto& renderer : GetComponentsInChildren<Engine::Renderer>()) {
        renderer->SortingOrder = order;
    }
}

void SyncCanvasSortLayer::RegisterType() {
    Reflect::Class<SyncCanvasSortLayer>()
        .Base<Engine::Component>()
        .Field("mOfferOrder", &SyncCanvasSortLayer::mOfferOrder)
        .Field("isUI", &SyncCanvasSortLayer::isUI)
        .Field("parent", &SyncCanvasSortLayer::parent);
}

} // namespace Script::Utils
