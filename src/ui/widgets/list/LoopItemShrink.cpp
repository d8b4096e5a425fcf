/*
 * Plays a timed shrink on a list item, driven by OnUpdate from the start time that PlayShrink
 * records. SetItemNewScale applies one factor to scale and alpha alike, and EndPlay restores both
 * before it runs the caller's action. Without Init there is no list to report to and nothing to
 * fade.
 */
#include "ui/widgets/list/LoopItemShrink.h"

#include "base/reflect/Class.h"
#include "platform/engine/Time.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "ui/widgets/list/KVNLoopListView.h"

#include <utility>

namespace KVN::UI {

void LoopItemShrink::Init(Engine::Ref<KVNLoopListViewItem> item) {
    m_ItemView = item;
    m_CanvasGroup = GetComponent<Engine::CanvasGroup>();
}

void LoopItemShrink::PlayShrink(std::function<void()> action, bool resize) {
    if (m_IsPlaying) {
        return;
    }
    m_AutoResize = resize;
    m_IsPlaying = true;
    m_EndAction = std::move(action);
    m_PlayTime = Engine::Time::RealTimeAsDouble();
}

void LoopItemShrink::OnUpdate() {
    if (!m_IsPlaying) {
        return;
    }
    const auto elapsed = static_cast<float>(Engine::Time::RealTimeAsDouble() - m_PlayTime);
    if (elapsed <= shrinkDuration) {
        // With 0.3 s to shrink, 0.15 s in gives 1 - 0.5 = 0.5.
        SetItemNewScale(1 - Engine::Math::InverseLerp(0, shrinkDuration, elapsed));
        if (m_AutoResize) {
            ReportSize();
        }
    } else if (!m_AutoResize && elapsed <= shrinkDuration + reshrinkDuration) {
        // Time counts from the end of the shrink: with 0.3 and 0.1 s, 0.35 s in gives 0.5.
        SetItemNewScale(Engine::Math::InverseLerp(0, reshrinkDuration, elapsed - shrinkDuration));
    } else {
        EndPlay();
    }
}

void LoopItemShrink::SetItemNewScale(float scale) {
    GetTransform()->SetLocalScale(Engine::Vector3(scale));
    if (m_CanvasGroup) {
        m_CanvasGroup->SetAlpha(scale);
    }
}

void LoopItemShrink::ReportSize() const {
    if (m_ItemView && m_ItemView->Parent()) {
        m_ItemView->Parent()->OnItemSizeChanged(m_ItemView->ItemIndex());
    }
}

void LoopItemShrink::EndPlay() {
    SetItemNewScale(1);
    ReportSize();
    m_IsPlaying = false;
    // The flag is cleared and the action taken out before the call, so the action may itself start
    // another shrink without losing the new action.
    if (const auto action = std::exchange(m_EndAction, nullptr)) {
        action();
    }
}

void LoopItemShrink::RegisterType() {
    Reflect::Class<LoopItemShrink>()
        .Base<Engine::Component>()
        .Field("shrinkDuration", &LoopItemShrink::shrinkDuration)
        .Field("reshrinkDuration", &LoopItemShrink::reshrinkDuration);
}

} // namespace KVN::UI
