/*
 * Keeps an index into a list of options, shows that option in a caption, and lets the player pick
 * another from a list that exists only while it is open. Show clones the template, fills the clone
 * with a toggle for each option, and lays a blocker over the root canvas just below it. A pick, a
 * cancel or a click on the blocker leads to Hide, and a pick then sets the value. A non-null
 * m_List marks the dropdown as open, and the blocker comes and goes with it.
 */
#include "platform/ui/controls/Dropdown.h"

#include "platform/engine/Log.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Toggle.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/input/GraphicRaycaster.h"
#include "platform/ui/text/Text.h"

#include <algorithm>

namespace Engine {
namespace {

/// Above any window.
constexpr int ListSortingOrder = 30000;

void ShowOption(const DropdownOption& option, Text* label, Image* picture) {
    if (label) {
        label->SetText(option.Label);
    }
    if (picture) {
        picture->SetSprite(option.Picture);
        picture->SetEnabled(option.Picture != nullptr);
    }
}

void RaiseAbove(const Canvas& root, SceneObject& object, int order) {
    const auto canvas = object.GetOrAddComponent<Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingLayer(root.SortingLayer());
    canvas->SetSortingOrder(order);
    object.GetOrAddComponent<GraphicRaycaster>();
}

/// Mirrors a list that would leave the bottom of the screen to the other side of its parent.
void KeepOnScreen(RectTransform& list, const Canvas& root) {
    if (RectUtility::WorldToScreenPoint(root.EventCamera(), list.WorldCorners()[0]).y >= 0) {
        return;
    }
    // The two anchors swap as they flip, so the lower one stays the lower: 0 and 0.25 become 0.75
    // and 1. A pivot of 1 becomes 0 and an offset of -2 becomes 2.
    list.SetAnchors({list.AnchorMin().x, 1 - list.AnchorMax().y}, {list.AnchorMax().x, 1 - list.AnchorMin().y});
    list.SetPivot({list.Pivot().x, 1 - list.Pivot().y});
    list.SetAnchoredPosition(list.AnchoredPosition() * Vector2(1, -1));
}

} // namespace

void Dropdown::SetValue(int index) {
    const int before = m_Value;
    SetValueWithoutNotify(index);
    // Compares clamped values: with three options and the last one chosen, asking for 9 ends at 2
    // again and raises nothing.
    if (m_Value != before) {
        ValueChanged.Raise(m_Value);
    }
}

void Dropdown::SetValueWithoutNotify(int index) {
    // The lower bound is applied last, so that without options the upper bound of -1 still gives
    // 0.
    m_Value = std::max(std::min(index, static_cast<int>(m_Options.size()) - 1), 0);
    ShowCaption();
}

void Dropdown::SetOptions(std::vector<DropdownOption> options) {
    // The items of an open list carry indices into the old options, so it closes first.
    Hide();
    m_Options = std::move(options);
    SetValueWithoutNotify(m_Value);
}

void Dropdown::SetCaptionText(Text* text) {
    m_CaptionText = text;
    ShowCaption();
}

void Dropdown::SetCaptionImage(Image* image) {
    m_CaptionImage = image;
    ShowCaption();
}

void Dropdown::Show() {
    const auto canvas = Canvas::Above(GetTransform());
    if (m_List || !canvas || !IsUsable()) {
        return;
    }
    const auto model = m_Template ? m_Template->GetComponentInChildren<Toggle>(true) : nullptr;
    if (!model || model->GetTransform() == m_Template) {
        return Log::Error("The dropdown '" + Name() + "' needs a template with a toggle below it.");
    }
    const auto root = canvas->RootCanvas();
    // FillList resizes m_List, so it has to be set by then. KeepOnScreen follows FillList because
    // it needs the final height.
    m_List = Instantiate(m_Template, m_Template->Parent());
    m_List->SetName("Dropdown List");
    const Ref<Toggle> chosen = FillList(*m_List->GetComponentInChildren<Toggle>(true));
    RaiseAbove(*root, *m_List->GetSceneObject(), ListSortingOrder);
    KeepOnScreen(*m_List, *root);
    AddBlocker(*root);
    m_List->GetSceneObject()->SetActive(true);
    if (chosen) {
        chosen->Select();
    }
}

void Dropdown::Hide() {
    if (m_List) {
        DestroyList();
        Select();
    }
}

void Dropdown::OnPointerClick(PointerEventData& event) {
    if (event.IsPrimary()) {
        Show();
    }
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    SetValueWithoutNotify(m_Value);
}

void Dropdown::OnDisable() {
    // Not Hide, which would also select this control while it is being disabled.
    DestroyList();
    Selectable::OnDisable();
}

void Dropdown::ShowCaption() {
    const auto index = static_cast<size_t>(m_Value);
    // Without options the index 0 fails the test, and a blank option clears the caption.
    ShowOption(index < m_Options.size() ? m_Options[index] : DropdownOption{}, m_CaptionText, m_CaptionImage);
}

Ref<Toggle> Dropdown::FillList(Toggle& model) {
    const auto content = model.GetRectTransform()->ParentRect();
    const float rowHeight = model.GetRectTransform()->GetRect().Height;
    Ref<Toggle> chosen;
    int index = 0;
    for (const DropdownOption& option : m_Options) {
        const auto item = Instantiate(&model, content.Get());
        const auto picture = item->GetTransform()->Find("Picture");
        item->SetName("Item " + std::to_string(index));
        item->GetRectTransform()->SetInsetAndSizeFromParentEdge(RectEdge::Top, static_cast<float>(index) * rowHeight,
                                                                rowHeight);
        ShowOption(option, item->GetComponentInChildren<Text>(true),
                   picture ? picture->GetComponent<Image>() : nullptr);
        item->SetIsOnWithoutNotify(index == m_Value);
        // The flag is ignored: switching off the item already chosen still closes the list, and
        // SetValue then finds no change. Hide goes first, so that listeners of ValueChanged find
        // the list closed.
        item->ValueChanged.Add({this, [this, index](bool) {
                                    Hide();
                                    SetValue(index);
                                }});
        item->GetSceneObject()->SetActive(true);
        chosen = index++ == m_Value ? item : chosen;
    }
    model.GetSceneObject()->SetActive(false);

    const float height = static_cast<float>(index) * rowHeight;
    // Three rows of 30 shrink a list of 200 to 90; ten rows leave it at 200, with a content of
    // 300.
    m_List->SetSizeWithCurrentAnchors(VerticalAxis, std::min(height, m_List->GetRect().Height));
    content->SetSizeWithCurrentAnchors(VerticalAxis, height);
    return chosen;
}

void Dropdown::AddBlocker(Canvas& root) {
    m_Blocker = RectTransform::Create("Dropdown Blocker", root.GetTransform());
    m_Blocker->StretchOverParent();
    const auto object = m_Blocker->GetSceneObject();
    RaiseAbove(root, *object, ListSortingOrder - 1);
    object->AddComponent<Image>()->SetColor(Color::Clear());
    object->AddComponent<Button>()->Clicked.Add({this, &Dropdown::Hide});
}

void Dropdown::DestroyList() {
    // Both members are emptied before anything is destroyed, so a call that comes back here
    // meanwhile finds nothing to do.
    for (const Ref<RectTransform>& part : {std::exchange(m_List, nullptr), std::exchange(m_Blocker, nullptr)}) {
        if (part) {
            Destroy(part->GetSceneObject());
        }
    }
}

} // namespace Engine
