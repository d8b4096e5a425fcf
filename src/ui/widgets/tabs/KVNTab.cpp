/*
 * Keeps a tab's pages, background and marker objects in step with its toggle. Changes that notify
 * arrive through ValueChanged and silent ones through SetIsOnWithoutNotify, and both end in
 * SetPageAndChildren.
 */
#include "ui/widgets/tabs/KVNTab.h"

#include "base/reflect/Class.h"
#include "platform/ui/graphics/Graphic.h"
#include "ui/helpers/SetAllActive.h"
#include "ui/widgets/tabs/KVNTabGroup.h"

namespace KVN::UI {

void KVNTab::SetIsOnWithoutNotify(bool on) {
    Toggle::SetIsOnWithoutNotify(on);
    SetPageAndChildren(on);
}

void KVNTab::OnPointerClick(Engine::PointerEventData& event) {
    // The toggle reacts first, then the group learns its current tab, so handlers of TabClick find
    // both up to date.
    Toggle::OnPointerClick(event);
    if (m_TabGroup) {
        m_TabGroup->SetCurTab(this);
    }
    TabClick.Raise(this, event);
}

void KVNTab::OnEnable() {
    Toggle::OnEnable();
    // Filled in once; renaming the object later leaves the tag as it is.
    if (TabTag.empty()) {
        TabTag = Name();
    }
    ValueChanged.Add({this, &KVNTab::SetPageAndChildren});
    if (const auto group = Group().As<KVNTabGroup>()) {
        m_TabGroup = group;
        group->RegisterTab(this, true);
    }
    SetSubChild(IsOn());
}

void KVNTab::OnDisable() {
    Toggle::OnDisable();
    // Undoes the hook of OnEnable, which would otherwise add another at each enable.
    ValueChanged.Remove({this, &KVNTab::SetPageAndChildren});
    if (m_TabGroup) {
        m_TabGroup->UnregisterTab(this, true);
    }
}

void KVNTab::SetPageAndChildren(bool active) {
    SetAllActive(TabPage, active);
    if (const auto background = TargetGraphic()) {
        // Culling hides the background but leaves its object active.
        background->GetCanvasRenderer()->SetCull(active);
    }
    SetSubChild(active);
}

void KVNTab::SetSubChild(bool active) {
    SetAllActive(Activate, active);
    SetAllActive(DeActivate, !active);
}

void KVNTab::RegisterType() {
    Reflect::Class<KVNTab>()
        .Base<Engine::Toggle>()
        .Field("TabPage", &KVNTab::TabPage)
        .Field("TabTag", &KVNTab::TabTag)
        .Field("Activate", &KVNTab::Activate)
        .Field("DeActivate", &KVNTab::DeActivate);
}

} // namespace KVN::UI
