/*
 * Holds the state of toggles, fades their checkmarks and turns off the rest of a group when one
 * goes on. A click or submit passes through Flip to SetIsOn, which stores the state, has the group
 * turn the others off, and raises ValueChanged last. Enabling registers a toggle with its group
 * and disabling takes it out.
 */
#include "platform/ui/controls/Toggle.h"

#include "platform/engine/SceneObject.h"
#include "platform/ui/controls/ToggleGroup.h"
#include "platform/ui/graphics/Graphic.h"

#include <algorithm>

namespace Engine {
namespace {

constexpr float CheckmarkFadeTime = 0.1f;

} // namespace

void Toggle::SetIsOn(bool on) {
    if (m_IsOn == on) {
        return;
    }
    // Stored before the group is told, because NotifyToggleOn reads it to notice a listener
    // turning this toggle off again.
    SetIsOnWithoutNotify(on);
    if (on && m_Group && IsActive()) {
        m_Group->NotifyToggleOn(this);
    }
    // Unless a listener of the others has turned it off again, and it has said so.
    if (m_IsOn == on) {
        ValueChanged.Raise(on);
    }
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    if (Change(m_IsOn, on)) {
        FadeCheckmark(CheckmarkFadeTime);
    }
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (m_Group) {
        m_Group->UnregisterToggle(this);
    }
    m_Group = group;
    JoinGroup();
}

void Toggle::SetCheckmark(Graphic* graphic) {
    m_Checkmark = graphic;
    FadeCheckmark(0);
}

void Toggle::OnPointerClick(PointerEventData& event) {
    if (event.IsPrimary()) {
        Flip();
    }
}

void Toggle::OnSubmit(BaseEventData& /*event*/) {
    Flip();
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    FadeCheckmark(0);
    JoinGroup();
}

void Toggle::OnDisable() {
    if (m_Group) {
        m_Group->UnregisterToggle(this);
    }
    Selectable::OnDisable();
}

void Toggle::Flip() {
    // A group that is disabled or inactive holds nothing back.
    const bool mustStayOn = m_IsOn && m_Group && m_Group->IsActiveAndEnabled() && !m_Group->AllowSwitchOff();
    if (IsUsable() && !mustStayOn) {
        SetIsOn(!m_IsOn);
    }
}

void Toggle::JoinGroup() {
    if (!m_Group || !IsActive()) {
        return;
    }
    m_Group->RegisterToggle(this);
    // The newcomer wins: joining while on turns off the members that were on.
    if (m_IsOn) {
        m_Group->NotifyToggleOn(this);
    }
}

void Toggle::FadeCheckmark(float seconds) {
    const auto renderer = m_Checkmark ? m_Checkmark->GetComponent<CanvasRenderer>() : nullptr;
    if (!renderer) {
        return;
    }
    // Starting from the present alpha lets a flip halfway through a fade turn back without a jump.
    m_Fade.Start(*this, renderer->Alpha(), m_IsOn ? 1 : 0, seconds, [renderer](float alpha) {
        // The renderer may be destroyed before the fade ends.
        if (renderer) {
            renderer->SetAlpha(alpha);
        }
    });
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (toggle && !Contains(toggle)) {
        m_Toggles.emplace_back(toggle);
    }
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Sweeps out members that have been destroyed as well.
    std::erase_if(m_Toggles, [toggle](const Ref<Toggle>& member) { return !member || member == toggle; });
}

bool ToggleGroup::Contains(const Toggle* toggle) const noexcept {
    return toggle && std::ranges::any_of(m_Toggles, [toggle](const Ref<Toggle>& member) { return member == toggle; });
}

Ref<Toggle> ToggleGroup::ActiveToggle() const noexcept {
    const auto on = std::ranges::find_if(m_Toggles, [](const Ref<Toggle>& member) { return member && member->IsOn(); });
    return on == m_Toggles.end() ? nullptr : *on;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    // Only a toggle that was on at the start can stop the loop by going off.
    const bool wasOn = toggle && toggle->IsOn();
    // A copy: listeners enable and disable members.
    for (const Ref<Toggle>& member : std::vector(m_Toggles)) {
        if (wasOn && !toggle->IsOn()) {
            return; // A listener has made another choice.
        }
        if (member && member != toggle) {
            // Turning a member off does not notify the group, so this does not recurse.
            sendCallback ? member->SetIsOn(false) : member->SetIsOnWithoutNotify(false);
        }
    }
}

void ToggleGroup::OnStart() {
    // The choice falls on the member that registered first.
    if (!m_AllowSwitchOff && !m_Toggles.empty() && m_Toggles.front() && !ActiveToggle()) {
        m_Toggles.front()->SetIsOn(true);
    }
}

} // namespace Engine
