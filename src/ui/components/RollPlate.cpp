/*
 * Runs a wheel of buttons that selects one of several views by click or by drag. OnStart measures
 * the wheel, hooks the buttons and shows a first view; dragging turns the plate freely, and the
 * end of the drag is rounded to whole slices. Clicks and drags both end in ShowView, which snaps
 * the plate, swaps the highlighted button and visible view, and stores the index from which the
 * next drag counts.
 */
#include "ui/components/RollPlate.h"

#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/controls/Button.h"
#include "ui/helpers/UIHelper.h"
#include "ui/windows/WndMgr.h"

#include <cmath>
#include <numbers>

namespace KVN {

using namespace UI::UIHelper;

namespace {

constexpr float FullTurn = 2 * std::numbers::pi_v<float>;

} // namespace

void RollPlate::RegisterType() {
    Reflect::Class<RollPlate>()
        .Base<Engine::Component>()
        .Field("Buttons", &RollPlate::Buttons)
        .Field("views", &RollPlate::views)
        .Field("rollPlate", &RollPlate::rollPlate)
        .Field("mButtonName", &RollPlate::mButtonName)
        .Field("mButtonIcon", &RollPlate::mButtonIcon)
        .Field("sizeScale", &RollPlate::sizeScale)
        .Field("BtnHide", &RollPlate::BtnHide)
        .Field("slices", &RollPlate::slices);
}

void RollPlate::OnStart() {
    const auto firstView = views.empty() ? nullptr : UI::UIHelper::GetComponent<Engine::RectTransform>(views.front());
    // Past this point rollPlate and a positive slices are relied on. If either is missing,
    // m_IsRunning stays false, which keeps OnDrag, OnEndDrag and OnEnable from acting.
    if (!firstView || !rollPlate || slices < 1) {
        return;
    }
    m_IsRunning = true;
    KVN_LOG("{0}", 1 / static_cast<float>(slices));
    // The centre for drag angles is taken once, so moving the object later does not shift it.
    m_ScreenPos = Engine::RectUtility::WorldToScreenPoint(UI::WndMgr::UICamera(), GetTransform()->Position());
    // Must be read before ResizeViews changes it, as HideWheel restores this size. The first
    // view's size serves for the other views too.
    m_BigViewSize = firstView->SizeDelta();
    for (size_t index = 0; index < views.size(); ++index) {
        if (const auto button = ButtonAt(index)) {
            button->Clicked.Add({this, [this, index] { ShowView(index); }});
        }
    }
    ResizeViews(sizeScale * m_BigViewSize);
    // Index 1 is preferred; it is the one that ShowView places at zero degrees.
    const size_t first = views.size() > 1 ? 1 : 0;
    if (const auto button = ButtonAt(first)) {
        // Raising the event runs the handler added above, and with it ShowView, along with any
        // other subscribers.
        button->Clicked.Raise();
    } else {
        ShowView(first);
    }
    if (BtnHide) {
        BtnHide->Clicked.Add({this, &RollPlate::HideWheel});
    }
}

void RollPlate::OnEnable() {
    if (m_IsRunning) {
        ResizeViews(sizeScale * m_BigViewSize);
    }
}

float RollPlate::AngleOf(const Engine::PointerEventData& event) const {
    const Engine::Vector2 offset = event.Position - m_ScreenPos;
    // With x first, the angle is measured from straight up and grows clockwise: a pointer right of
    // the centre gives a quarter turn.
    return std::atan2(offset.x, offset.y);
}

void RollPlate::OnBeginDrag(Engine::PointerEventData& event) {
    m_BeginAngle = m_LastAngle = AngleOf(event);
}

void RollPlate::OnDrag(Engine::PointerEventData& event) {
    if (!m_IsRunning) {
        return;
    }
    const float angle = AngleOf(event);
    // Old minus new makes a clockwise drag negative. Crossing straight down jumps from about 3.1
    // to -3.1, which comes out near 355 degrees, the same rotation as -5.
    const float degrees = glm::degrees(std::exchange(m_LastAngle, angle) - angle);
    const auto plate = rollPlate->GetTransform();
    plate->SetLocalRotation(plate->LocalRotation() * Engine::Math::FromEuler({0, 0, degrees}));
}

void RollPlate::OnEndDrag(Engine::PointerEventData& event) {
    if (!m_IsRunning || slices < 1) {
        return;
    }
    // The added turn keeps the count positive, and halves go to the even neighbour.
    const float turned = (m_BeginAngle - AngleOf(event) + FullTurn) / (FullTurn * (1 / static_cast<float>(slices)));
    // With 6 slices, a drag of 60 degrees counterclockwise gives 7 steps, and clockwise gives 5.
    // From index 1 these lead to 2 and 0, as the modulo removes the added turn.
    const auto steps = static_cast<uint64_t>(std::llrint(turned));
    m_CurrentRollIndex = static_cast<size_t>((m_CurrentRollIndex + steps) % static_cast<uint64_t>(slices));
    // For an index without a view, the plate stays where the drag left it, but the next drag still
    // counts from that index.
    if (m_CurrentRollIndex < views.size()) {
        ShowView(m_CurrentRollIndex);
    }
}

Engine::Ref<Engine::Button> RollPlate::ButtonAt(size_t index) const {
    return index < Buttons.size() ? UI::UIHelper::GetComponent<Engine::Button>(Buttons[index]) : nullptr;
}

// Buttons and views are checked separately because the two lists may differ in length.
void RollPlate::Mark(size_t index, bool chosen) {
    if (index < Buttons.size()) {
        TryActiveObj(GetChild(Buttons[index], mButtonName, false), chosen);
    }
    if (index < views.size()) {
        TryActiveObj(views[index], chosen);
    }
}

void RollPlate::ShowView(size_t index) {
    // With 6 slices, index 0 stands at -60 degrees, 1 at 0 and 2 at 60, which matches the
    // direction in which OnEndDrag counts.
    const float degrees = 1 / static_cast<float>(slices) * 360 * (static_cast<float>(index) - 1);
    rollPlate->GetTransform()->SetEulerAngles({0, 0, degrees});
    // Unmarking comes before marking: when the same index is shown again, the reverse order would
    // leave it hidden.
    Mark(m_ShownIndex, false);
    if (const auto button = ButtonAt(index)) {
        button->Select();
        if (const auto icon = GetChild(Buttons[index], mButtonIcon, false)) {
            // Set after the plate has turned, so that an icon turning with it ends upright.
            icon->GetTransform()->SetEulerAngles({0, 0, 0});
        }
    }
    Mark(index, true);
    m_ShownIndex = m_CurrentRollIndex = index;
}

void RollPlate::ResizeViews(Engine::Vector2 size) {
    for (const auto& view : views) {
        if (const auto rect = UI::UIHelper::GetComponent<Engine::RectTransform>(view)) {
            rect->SetSizeDelta(size);
        }
    }
}

void RollPlate::HideWheel() {
    // Full size is given back before hiding; OnEnable applies sizeScale again when the wheel
    // returns.
    ResizeViews(m_BigViewSize);
    GetSceneObject()->SetActive(false);
}

} // namespace KVN
