/*
 * Folds parts of the UI in and out on clicks: a list that toggles, an arrow that turns and an
 * accordion. Each component hooks its handlers once, at its start. The accordion sends every
 * change through SetOpen and remembers its open section in m_CurrentActiveIndex alone.
 */
#include "ui/widgets/small/FoldOuts.h"

#include "base/reflect/Class.h"
#include "platform/ui/controls/Button.h"
#include "ui/helpers/UIHelper.h"

#include <algorithm>
#include <utility>

using Engine::Button;
using Engine::Ref;
using Engine::SceneObject;
using KVN::UI::UIHelper::TryActiveObj;

namespace {

Ref<SceneObject> EntryOf(const std::vector<Ref<SceneObject>>& entries, int index) {
    return index >= 0 && index < std::ssize(entries) ? entries[index] : nullptr;
}

void OnClickOf(SceneObject* object, Base::Delegate<void()> handler) {
    // An entry without a button is given one here.
    if (object != nullptr) {
        object->GetOrAddComponent<Button>()->Clicked.Add(std::move(handler));
    }
}

} // namespace

void BtnDropDown::OnStart() {
    if (const auto button = GetComponent<Button>()) {
        button->Clicked.Add({this, &BtnDropDown::OnBtnDropDownClicked});
    }
}

void BtnDropDown::OnBtnDropDownClicked() {
    // The flag starts true, so the first click shows the list and the second hides it.
    ListShowControl(m_IsHidden);
    m_IsHidden = !m_IsHidden;
}

void BtnDropDown::ListShowControl(bool showOrHide) {
    TryActiveObj(ListView, showOrHide);
}

void BtnDropDown::RegisterType() {
    Reflect::Class<BtnDropDown>()
        .Base<Engine::Component>()
        .Field("ListView", &BtnDropDown::ListView)
        .Method("OnBtnDropDownClicked", &BtnDropDown::OnBtnDropDownClicked)
        .Method("ListShowControl", &BtnDropDown::ListShowControl);
}

void BtnGiftController::OnStart() {
    const auto button = GetComponent<Button>();
    const auto arrow = SceneObject::Find("IconArrow");
    // Unless both are found, no click is hooked.
    if (button && arrow) {
        m_Arrow = arrow->GetTransform();
        button->Clicked.Add({this, &BtnGiftController::OnClick});
    }
}

void BtnGiftController::OnClick() {
    if (m_Arrow) {
        // The half turn is added to the present rotation, so a second click brings the arrow back.
        m_Arrow->SetLocalRotation(m_Arrow->LocalRotation() * Engine::Math::AngleAxis(180, Engine::Math::Forward));
    }
}

void BtnGiftController::RegisterType() {
    Reflect::Class<BtnGiftController>().Base<Engine::Component>();
}

void DropDownList::OnStart() {
    // The longest list sets the count: with 3 openers and 2 closers, section 2 is still hooked and
    // closed.
    const auto sections = static_cast<int>(std::max({btnDropDowns.size(), listViews.size(), btnHideUps.size()}));
    for (int i = 0; i < sections; ++i) {
        OnClickOf(EntryOf(btnDropDowns, i), {this, [this, i] { ShowListView(i); }});
        OnClickOf(EntryOf(btnHideUps, i), {this, [this, i] { HideListView(i); }});
        SetOpen(i, false);
    }
    // Must follow the loop, which would close the section again.
    ShowListView(defaultListViewIndex);
}

void DropDownList::ShowListView(int index) {
    // The old section closes first. If 1 is shown while 1 is current, it ends open; the other
    // order would leave it closed.
    SetOpen(std::exchange(m_CurrentActiveIndex, index), false);
    SetOpen(index, true);
}

void DropDownList::HideListView(int index) {
    SetOpen(index, false);
    m_CurrentActiveIndex = NoSection;
}

void DropDownList::SetOpen(int index, bool open) {
    TryActiveObj(EntryOf(listViews, index), open);
    TryActiveObj(EntryOf(btnDropDowns, index), !open);
    TryActiveObj(EntryOf(btnHideUps, index), open);
}

void DropDownList::RegisterType() {
    Reflect::Class<DropDownList>()
        .Base<Engine::Component>()
        .Field("btnDropDowns", &DropDownList::btnDropDowns)
        .Field("listViews", &DropDownList::listViews)
        .Field("btnHideUps", &DropDownList::btnHideUps)
        .Field("defaultListViewIndex", &DropDownList::defaultListViewIndex);
}
