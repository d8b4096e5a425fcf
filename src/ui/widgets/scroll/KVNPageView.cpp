/*
 * Snaps a horizontal scroll view to whole pages and keeps a row of toggles in step. OnStart sizes
 * the content and stores each page's normalized position in m_posList. The end of a drag picks a
 * target from that list, and OnUpdate eases towards it while m_stopMove is off; pageTo jumps
 * instead. Both report through SetPageIndex.
 */
#include "ui/widgets/scroll/KVNPageView.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/ui/controls/Toggle.h"
#include "ui/widgets/scroll/KVNScrollRect.h"

#include <algorithm>
#include <cmath>

namespace KVN::UI {
namespace {

// Gives null for a missing row or an index outside it, so callers need only test the result.
Engine::Ref<Engine::Toggle> ToggleAt(const Engine::Ref<Engine::Transform>& row, int index) {
    if (!row || index < 0 || index >= row->ChildCount()) {
        return nullptr;
    }
    return row->GetChild(index)->GetComponent<Engine::Toggle>();
}

} // namespace

void KVNPageView::pageTo(int index) {
    // Before OnStart the list is empty, so an early call ends here without touching m_rect.
    if (index < 0 || index >= std::ssize(m_posList)) {
        return;
    }
    // Otherwise OnUpdate would go on pulling the view to the old target.
    m_stopMove = true;
    m_rect->SetHorizontalValue(m_posList[index]);
    SetPageIndex(index);
}

void KVNPageView::GetIndex(int index) {
    if (const auto toggle = ToggleAt(toggleList, index)) {
        toggle->SetIsOn(true);
    }
}

void KVNPageView::OnBeginDrag(Engine::PointerEventData& /*event*/) {
    m_isDrag = true;
    m_startDragHorizontal = ScrollPosition();
}

void KVNPageView::OnEndDrag(Engine::PointerEventData& /*event*/) {
    m_isDrag = false;
    if (m_posList.empty()) {
        return;
    }
    const float position = ScrollPosition();
    // With pages at 0, 0.5 and 1, a drag from 0 to 0.2 at sensitivity 0.5 is carried to 0.3 and
    // picks page 1; at sensitivity 0 it stays at 0.2 and returns to page 0. On a tie the earlier
    // page wins.
    const float carried = Engine::Math::Clamp01(position + (position - m_startDragHorizontal) * sensitivity);
    const auto nearest = std::ranges::min_element(m_posList, {}, [=](float page) { return std::abs(page - carried); });
    // The snap starts before anyone hears of the page, so that a handler's pageTo can end it.
    m_targethorizontal = *nearest;
    m_stopMove = false;
    m_startTime = 0;
    SetPageIndex(static_cast<int>(nearest - m_posList.begin()));
}

void KVNPageView::OnStart() {
    m_rect = GetComponent<KVNScrollRect>();
    const Engine::Rect view = GetRectTransform()->GetRect();
    content->SetSizeDelta({view.Width * static_cast<float>(content->ChildCount()), view.Height});
    const float range = content->GetRect().Width - view.Width;
    for (int page = 0; page < m_rect->Content()->ChildCount(); ++page) {
        // Three pages in a view 300 wide make a range of 600 and positions 0, 0.5 and 1. A single
        // page leaves no range to divide by and gets 0.
        m_posList.push_back(range > 0 ? view.Width * static_cast<float>(page) / range : 0);
        if (toggleList && page >= toggleList->ChildCount()) {
            AddToggele();
        }
    }
}

void KVNPageView::OnUpdate() {
    if (m_isDrag || m_stopMove) {
        return;
    }
    m_startTime += Engine::Time::DeltaTime();
    const float t = m_startTime * smooting;
    // Set before the last move, so the frame in which t reaches 1 still brings the view to the
    // target.
    m_stopMove = t >= 1;
    // It eases from the current position, not from where the snap began, so the view covers a
    // growing share of what is left: at t = 0.2 a fifth of it, at t = 0.8 four fifths.
    m_rect->SetHorizontalValue(Engine::Math::Lerp(ScrollPosition(), m_targethorizontal, t));
}

float KVNPageView::ScrollPosition() const {
    return m_rect->NormalizedPosition(Engine::HorizontalAxis);
}

// The index starts at -1, so the first page settled on is reported even if it is page 0. The
// indicator is set again even when the page is unchanged.
void KVNPageView::SetPageIndex(int index) {
    if (Change(m_currentPageIndex, index) && OnPageChanged) {
        OnPageChanged(index);
    }
    // The handler may have turned to another page.
    GetIndex(m_currentPageIndex);
}

void KVNPageView::AddToggele() {
    const auto model = ToggleAt(toggleList, 0);
    // An empty row has no model to clone and stays empty.
    if (!model) {
        return;
    }
    // In a group, the clone of a toggle that is on turns its model off.
    const bool wasOn = model->IsOn();
    Engine::Instantiate(model, toggleList)->SetIsOn(false);
    model->SetIsOn(wasOn);
}

void KVNPageView::RegisterType() {
    Reflect::Class<KVNPageView>()
        .Base<Engine::UIComponent>()
        .Field("content", &KVNPageView::content)
        .Field("toggleList", &KVNPageView::toggleList)
        .Field("sensitivity", &KVNPageView::sensitivity)
        .Field("smooting", &KVNPageView::smooting);
}

} // namespace KVN::UI
