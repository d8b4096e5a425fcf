/*
 * Measures one item for the list that shows it and can put it back to a neutral placement. The
 * measurements start from a rect transform that is looked up once and kept, and they take the
 * arrangement and viewport from the parent list, so the parent has to be set first.
 */
#include "ui/widgets/list/KVNLoopListViewItem.h"

#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/ui/layout/LayoutRebuilder.h"
#include "ui/widgets/list/KVNLoopListView.h"

namespace KVN::UI {

Engine::Ref<Engine::RectTransform> KVNLoopListViewItem::CachedRectTransform() const {
    if (!m_CachedRectTransform) {
        m_CachedRectTransform = GetComponent<Engine::RectTransform>();
    }
    return m_CachedRectTransform;
}

float KVNLoopListViewItem::ItemSize() const {
    const Engine::Rect rect = CachedRectTransform()->GetRect();
    return m_Parent->IsVertList() ? rect.Height : rect.Width;
}

float KVNLoopListViewItem::Offset() const {
    switch (m_Parent->ArrangeType()) {
    case ListItemArrangeType::LeftToRight:
        return LeftX() + m_Parent->ContainerTrans()->AnchoredPosition().x;
    case ListItemArrangeType::TopToBottom:
        // A top edge at -300 with the content at 250 gives 300 - 250 = 50.
        return -TopY() - m_Parent->ContainerTrans()->AnchoredPosition().y;
    default:
        D::Error("Not implement");
        return 0;
    }
}

bool KVNLoopListViewItem::IsInViewPort(float scaleFactor) const {
    if (!m_Parent->IsVertList()) {
        return true;
    }
    constexpr float Tolerance = 0.1f;
    const float top = CachedRectTransform()->Position().y - Tolerance;
    const float viewTop = m_Parent->ViewPortRectTransform()->Position().y;
    // With a scale of 1, a view top at 0, a height of 500 and an item of 100, the lowered position
    // has to lie between -400 and 0. Both positions are pivots, so this counts on pivots at the
    // top edges.
    return top >= viewTop - m_Parent->ViewPortHeight() * scaleFactor + ItemSize() * scaleFactor && top <= viewTop;
}

void KVNLoopListViewItem::ForceRebuildLayout() const {
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(CachedRectTransform());
}

void KVNLoopListViewItem::ResetPlacement() const {
    const auto rect = CachedRectTransform();
    rect->SetLocalScale(Engine::Vector3(1));
    rect->SetAnchoredPosition3D(Engine::Vector3(0));
    rect->SetLocalRotation(Engine::Quaternion(1, 0, 0, 0));
}

std::pair<float, float> KVNLoopListViewItem::Edges(Engine::Axis axis) const {
    const ListFlow flow = ListFlow::Of(m_Parent->ArrangeType());
    if (flow.Axis != axis) {
        return {0, 0};
    }
    const float head = CachedRectTransform()->AnchoredPosition()[axis];
    const float size = CachedRectTransform()->GetRect().Size()[axis];
    // The pivot is taken to lie on the start edge: position -300 and size 100 in a top-to-bottom
    // list give -400 and -300.
    return flow.Sign > 0 ? std::pair(head, head + size) : std::pair(head - size, head);
}

void KVNLoopListViewItem::RegisterType() {
    Reflect::Class<KVNLoopListViewItem>().Base<Engine::Component>();
}

} // namespace KVN::UI
