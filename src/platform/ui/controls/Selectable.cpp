/*
 * Keeps the hovered, pressed and selected flags of a control, derives one state from them and
 * shows it as a tint or a sprite. Event handlers change the flags through SetStateFlag, which
 * redraws only on a real change. Selection itself belongs to the event system: Select asks for it,
 * and OnSelect and OnDeselect record the outcome. Button adds its click on top, from a pointer or
 * from a submit.
 */
#include "platform/ui/controls/Selectable.h"

#include "platform/engine/SceneObject.h"
#include "platform/render/Sprite.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/input/EventSystem.h"

#include <array>

namespace Engine {
namespace {

/// Indexed by MoveDirection.
constexpr std::array<Vector3, 4> Headings{{{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}}};

// In world space, so that controls under different parents can be compared.
Vector3 CenterOf(const UIComponent& component) {
    const auto rect = component.GetRectTransform();
    return rect->TransformPoint({rect->GetRect().Center(), 0});
}

template <class T>
T ForState(SelectionState state, const T& normal, const auto& looks) {
    // The order must match SelectionState, which serves as the index. Normal is passed separately
    // because StateSprites has no such member.
    return std::array<T, 5>{normal, looks.Highlighted, looks.Pressed, looks.Selected, looks.Disabled}.at(
        static_cast<size_t>(state));
}

} // namespace

void Selectable::SetInteractable(bool interactable) {
    SetStateFlag(m_Interactable, interactable);
    // A locked control must not keep the selection. IsTheSelection has already made sure that
    // there is a current event system.
    if (!interactable && IsTheSelection()) {
        EventSystem::Current()->SetSelected(nullptr);
    }
}

bool Selectable::IsInteractable() const {
    return m_Interactable && CanvasGroup::EffectOn(GetTransform()).Interactable;
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    // The old graphic is put back to its normal look first, as ShowState reaches only the present
    // target and would leave it tinted or swapped.
    ShowState(SelectionState::Normal, true);
    m_TargetGraphic = graphic;
    ShowCurrentState(true);
}

void Selectable::SetTransition(Transition transition) {
    // Undone by the old transition's own means; after the switch a tint, for one, would no longer
    // be reset.
    ShowState(SelectionState::Normal, true);
    m_Transition = transition;
    ShowCurrentState(true);
}

void Selectable::SetColors(const StateColors& colors) {
    m_Colors = colors;
    ShowCurrentState(true);
}

void Selectable::SetSprites(const StateSprites& sprites) {
    m_Sprites = sprites;
    ShowCurrentState(true);
}

SelectionState Selectable::CurrentState() const {
    // The order decides when several flags are set. A control under a held pointer is usually
    // hovered, pressed and selected at once, and shows as pressed; a locked one shows as disabled
    // whatever its flags.
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    if (m_Pressed) {
        return SelectionState::Pressed;
    }
    if (m_Selected) {
        return SelectionState::Selected;
    }
    return m_Hovered ? SelectionState::Highlighted : SelectionState::Normal;
}

void Selectable::Select() {
    if (const auto system = EventSystem::Current()) {
        system->SetSelected(GetSceneObject());
    }
}

void Selectable::OnPointerEnter(PointerEventData& /*event*/) {
    SetStateFlag(m_Hovered, true);
}

void Selectable::OnPointerExit(PointerEventData& /*event*/) {
    SetStateFlag(m_Hovered, false);
}

void Selectable::OnPointerDown(PointerEventData& event) {
    if (Accepts(event)) {
        SetStateFlag(m_Pressed, true);
        Select();
    }
}

void Selectable::OnPointerUp(PointerEventData& event) {
    // Does not ask whether the control is usable, so one that is locked during a press still gets
    // its flag cleared.
    if (event.IsPrimary()) {
        SetStateFlag(m_Pressed, false);
    }
}

void Selectable::OnSelect(BaseEventData& /*event*/) {
    SetStateFlag(m_Selected, true);
}

void Selectable::OnDeselect(BaseEventData& /*event*/) {
    SetStateFlag(m_Selected, false);
}

void Selectable::OnMove(MoveEventData& event) {
    const auto canvas = Canvas::Above(GetTransform());
    if (!canvas) {
        return;
    }
    // Turned with the control, so on a rotated control the directions follow its own axes.
    const Vector3 heading = GetTransform()->TransformDirection(Headings.at(static_cast<size_t>(event.Direction)));
    Ref<Selectable> best;
    float bestScore = 0;
    for (const Ref<Selectable>& other : canvas->GetComponentsInChildren<Selectable>()) {
        // Favours what is both near and straight ahead.
        const Vector3 offset = CenterOf(*other) - CenterOf(*this);
        const float ahead = glm::dot(offset, heading);
        // This is the cosine of the angle divided by the distance. Straight ahead at 100 scores
        // 100 / 10000 = 0.01, and so does an offset of (50, 50) with 50 / 5000; on a tie the first
        // one found stays. Asking for ahead > 0 also rules out this control itself, whose offset
        // of 0 would divide by 0.
        const float score = ahead > 0 && other->IsUsable() ? ahead / glm::dot(offset, offset) : 0;
        if (score > bestScore) {
            best = other;
            bestScore = score;
        }
    }
    if (best) {
        best->Select();
    }
}

void Selectable::OnCreate() {
    if (!m_TargetGraphic) {
        m_TargetGraphic = GetComponent<Graphic>();
    }
}

void Selectable::OnEnable() {
    // Asked anew, because OnDisable cleared the flag while the event system may still hold this
    // object as its selection.
    m_Selected = IsTheSelection();
    ShowCurrentState(true);
}

void Selectable::OnDisable() {
    m_Hovered = m_Pressed = m_Selected = false;
    // Calls ShowState directly, since ShowCurrentState does nothing on a control that is not
    // active.
    ShowState(SelectionState::Normal, true);
}

void Selectable::ShowState(SelectionState state, bool instant) {
    const auto renderer = m_TargetGraphic ? m_TargetGraphic->GetComponent<CanvasRenderer>() : nullptr;
    if (m_Transition == Transition::ColorTint && renderer) {
        // Starts from the colour now shown, so a fade that is cut short goes on from there without
        // a jump.
        const Color from = renderer->GetColor();
        const Color to = ForState(state, m_Colors.Normal, m_Colors);
        m_Tint.Start(*this, 0, 1, instant || from == to ? 0 : m_Colors.FadeDuration, [renderer, from, to](float share) {
            // The renderer may be gone before the fade ends.
            if (renderer) {
                renderer->SetColor(from * (1 - share) + to * share);
            }
        });
    } else if (const auto image = m_TargetGraphic.As<Image>(); image && m_Transition == Transition::SpriteSwap) {
        // The normal state passes a null sprite, which takes the override away.
        image->SetOverrideSprite(ForState(state, Ref<Sprite>(), m_Sprites));
    }
}

void Selectable::ShowCurrentState(bool instant) {
    if (IsActive()) {
        ShowState(CurrentState(), instant);
    }
}

void Selectable::SetStateFlag(bool& flag, bool value) {
    // The flag has to be stored before the redraw, because CurrentState reads it.
    if (Change(flag, value)) {
        ShowCurrentState();
    }
}

bool Selectable::IsTheSelection() const {
    const auto system = EventSystem::Current();
    // Without the middle test, an empty selection could be compared as if it were an object.
    return system && system->Selected() && system->Selected() == GetSceneObject();
}

void Button::OnPointerClick(PointerEventData& event) {
    if (Accepts(event)) {
        Clicked.Raise();
    }
}

void Button::OnSubmit(BaseEventData& /*event*/) {
    // A submit carries no pointer, so only usability is checked, not the button or finger.
    if (IsUsable()) {
        Clicked.Raise();
    }
}

} // namespace Engine
