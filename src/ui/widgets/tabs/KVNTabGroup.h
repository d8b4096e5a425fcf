#pragma once

#include "platform/ui/controls/ToggleGroup.h"
#include "ui/widgets/tabs/KVNTab.h"

#include <functional>
#include <string_view>
#include <vector>

namespace KVN::UI {

/// A tab bar. Tags are compared exactly, and the first tab that bears one is meant.
class KVNTabGroup : public Engine::ToggleGroup {
public:
    /// The enabled tabs, in the order in which they were last enabled.
    std::vector<Engine::Ref<KVNTab>> TabList;
    /// These three are kept for game code.
    bool isVertical = true;
    Engine::Ref<Engine::SceneObject> Tabs;
    Engine::Ref<Engine::SceneObject> Pages;

    /// The tab last clicked or given to TurnTabOn. Setting it turns nothing on.
    [[nodiscard]] Engine::Ref<KVNTab> CurTab() const noexcept { return m_CurTab; }
    void SetCurTab(KVNTab* tab) noexcept { m_CurTab = tab; }

    void RegisterTab(KVNTab* tab, bool registerToggle);
    void UnregisterTab(KVNTab* tab, bool unregisterToggle);

    void AddSingleTabClickEvent(KVNTab* tab, const KVNTab::PointerTabFunc& onTabClick);
    void RemoveSingleTabClickEvent(KVNTab* tab, const KVNTab::PointerTabFunc& onTabClick);
    /// For the tabs that are listed now.
    void AddTabsClickEvent(const KVNTab::PointerTabFunc& onTabClick);
    void RemoveTabsClickEvent(const KVNTab::PointerTabFunc& onTabClick);

    /// `onTurnOn` is called in the next frame. A tab that is not in the group logs an error instead.
    void TurnTabOn(KVNTab* tab, std::function<void()> onTurnOn = {});
    void TurnTabOn(std::string_view tabTag, std::function<void()> onTurnOn = {});
    /// The tab to turn on at the group's start. An unknown tag changes nothing.
    void SetDefaultTabOn(KVNTab* tab) noexcept { m_DefaultTab = tab; }
    void SetDefaultTabOn(std::string_view tabTag);
    /// Has no effect; game code calls it.
    void SubTab(int /*index*/) noexcept {}

    /// Both wrap around, and answer null when the current tab is not listed.
    [[nodiscard]] Engine::Ref<KVNTab> FindNextTab() const { return NeighbourOfCurrent(1); }
    [[nodiscard]] Engine::Ref<KVNTab> FindPreviousTab() const { return NeighbourOfCurrent(-1); }
    [[nodiscard]] Engine::Ref<KVNTab> GetTab(std::string_view tabTag) const;

    static void RegisterType();

protected:
    void OnStart() override;

private:
    [[nodiscard]] Engine::Ref<KVNTab> NeighbourOfCurrent(int step) const;

    Engine::Ref<KVNTab> m_CurTab;
    Engine::Ref<KVNTab> m_DefaultTab;
};

} // namespace KVN::UI
