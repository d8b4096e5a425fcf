/*
 * Keeps a bar's tabs, the current one and the one to turn on at the start. Tabs enter and leave
 * TabList as they are enabled and disabled, and lookups by tag or by neighbour search that list as
 * it stands. TurnTabOn records the tab, switches its toggle and leaves the callback to a routine.
 */
#include "ui/widgets/tabs/KVNTabGroup.h"

#include "base/reflect/Class.h"
#include "core/common/Scene.h"
#include "platform/engine/Log.h"

#include <algorithm>

namespace KVN::UI {
namespace {

using TabRef = Engine::Ref<KVNTab>;

// Takes the callback by value, since the routine runs on after its caller has returned.
Base::Routine TabTurnOnCallBack(std::function<void()> callBack) {
    co_yield nullptr;
    callBack();
}

} // namespace

void KVNTabGroup::RegisterTab(KVNTab* tab, bool registerToggle) {
    if (registerToggle) {
        RegisterToggle(tab);
    }
    // TabList is also a layout field, so it may hold the tab before the tab registers itself.
    if (tab && std::ranges::find(TabList, TabRef(tab)) == TabList.end()) {
        TabList.emplace_back(tab);
    }
}

void KVNTabGroup::UnregisterTab(KVNTab* tab, bool unregisterToggle) {
    if (unregisterToggle) {
        UnregisterToggle(tab);
    }
    std::erase(TabList, TabRef(tab));
}

void KVNTabGroup::AddSingleTabClickEvent(KVNTab* tab, const KVNTab::PointerTabFunc& onTabClick) {
    if (tab) {
        tab->AddTabClickEvent(onTabClick);
    }
}

void KVNTabGroup::RemoveSingleTabClickEvent(KVNTab* tab, const KVNTab::PointerTabFunc& onTabClick) {
    if (tab) {
        tab->RemoveTabClickEvent(onTabClick);
    }
}

void KVNTabGroup::AddTabsClickEvent(const KVNTab::PointerTabFunc& onTabClick) {
    for (const TabRef& tab : TabList) {
        AddSingleTabClickEvent(tab, onTabClick);
    }
}

void KVNTabGroup::RemoveTabsClickEvent(const KVNTab::PointerTabFunc& onTabClick) {
    for (const TabRef& tab : TabList) {
        RemoveSingleTabClickEvent(tab, onTabClick);
    }
}

void KVNTabGroup::TurnTabOn(KVNTab* tab, std::function<void()> onTurnOn) {
    if (!tab) {
        return Engine::Log::Error("Tab can not be null");
    }
    // This asks the base group, not TabList: a tab registered with `registerToggle` false is
    // listed without being handed to the base.
    if (!Contains(tab)) {
        return Engine::Log::Error("Tab " + tab->Name() + " is not part of this tag group, path: " +
                                  Common::GetHierarchyPath(tab->GetTransform()));
    }
    // Set before the toggle changes, so that listeners already read the new current tab.
    m_CurTab = tab;
    tab->SetIsOn(true);
    // Unless a listener has turned to another tab, which this would turn off.
    if (tab->IsOn()) {
        NotifyToggleOn(tab);
    }
    // Scheduled even when a listener has moved on to another tab.
    if (onTurnOn) {
        StartRoutine(TabTurnOnCallBack(std::move(onTurnOn)));
    }
}

void KVNTabGroup::TurnTabOn(std::string_view tabTag, std::function<void()> onTurnOn) {
    // An unknown tag becomes null and ends in the error for a null tab.
    TurnTabOn(GetTab(tabTag).Get(), std::move(onTurnOn));
}

void KVNTabGroup::SetDefaultTabOn(std::string_view tabTag) {
    if (const TabRef tab = GetTab(tabTag)) {
        m_DefaultTab = tab;
    }
}

TabRef KVNTabGroup::GetTab(std::string_view tabTag) const {
    const auto found = std::ranges::find_if(TabList, [=](const TabRef& tab) { return tab && tab->TabTag == tabTag; });
    return found == TabList.end() ? nullptr : *found;
}

void KVNTabGroup::OnStart() {
    ToggleGroup::OnStart();
    if (const TabRef tab = m_DefaultTab) {
        // Off first, so that its pages follow even when the layout had it on.
        tab->SetIsOn(false);
        TurnTabOn(tab.Get());
    }
}

TabRef KVNTabGroup::NeighbourOfCurrent(int step) const {
    const auto current = std::ranges::find(TabList, m_CurTab);
    // Null is tested by itself, since it could match an empty entry of the list.
    if (!m_CurTab || current == TabList.end()) {
        return nullptr;
    }
    const auto count = std::ssize(TabList);
    // Adding the count keeps the sum from going negative: of 4 tabs, a step of -1 from 0 gives (0
    // - 1 + 4) % 4 = 3.
    return TabList[(current - TabList.begin() + step + count) % count];
}

void KVNTabGroup::RegisterType() {
    Reflect::Class<KVNTabGroup>()
        .Base<Engine::ToggleGroup>()
        .Field("TabList", &KVNTabGroup::TabList)
        .Field("isVertical", &KVNTabGroup::isVertical)
        .Field("Tabs", &KVNTabGroup::Tabs)
        .Field("Pages", &KVNTabGroup::Pages);
}

} // namespace KVN::UI
