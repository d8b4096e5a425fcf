#pragma once

#include "base/Event.h"
#include "base/Value.h"
#include "platform/engine/Component.h"
#include "platform/ui/immediate/ImmediateGui.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KVN {

/// The on-screen developer menu of debug runs: a frame-rate button in the top left that opens cascading columns of
/// device facts and switches for quality, environment, localization keys, UI cache, chat log and restarting.
class DevelopTools final : public Engine::Component {
public:
    class ToolsItem;
    using ItemList = std::vector<std::shared_ptr<ToolsItem>>;

    /// One menu entry: a leaf whose click does something, or the opener of a submenu. Titles and submenus are read
    /// again on every pass, so that computed ones show the current state.
    class ToolsItem {
    public:
        explicit ToolsItem(std::string title, std::optional<ItemList> subMenu = std::nullopt)
            : m_Title(std::move(title)), m_SubMenuList(std::move(subMenu)) {}
        virtual ~ToolsItem() = default;

        [[nodiscard]] virtual std::string Title() { return m_Title; }
        virtual void SetTitle(std::string title) { m_Title = std::move(title); }
        /// Absent for a leaf.
        [[nodiscard]] virtual std::optional<ItemList> SubMenuList() { return m_SubMenuList; }
        virtual void SetSubMenuList(std::optional<ItemList> list) { m_SubMenuList = std::move(list); }
        virtual void DoClick() {}
        /// One button; true when it was clicked in this pass.
        virtual bool DrawItem(Engine::Gui::ImmediateGui& gui, std::string_view text, const Engine::Gui::GUIStyle& style,
                              float width, float height) {
            return gui.LayoutButton(text, style, width, height);
        }

        /// Only the environment switch uses them.
        std::vector<Base::Value> Args;

    private:
        std::string m_Title;
        std::optional<ItemList> m_SubMenuList;
    };

    static constexpr int m_FontSize = 20;
    static constexpr int m_ToolsTopPadding = 35;
    static constexpr int m_ToolsLeftPadding = 500;
    static constexpr int m_ToolsBottomPadding = 200;
    static constexpr int m_ToolsMenuSpace = 10;
    static constexpr int m_ToolsMenuFillWidth = 35;
    static constexpr int m_ToolsMenuFillHeight = 50;
    static constexpr int m_DefaultMenuRowCount = 8;
    static constexpr int m_ToolsMenuWidth = 250;
    static constexpr int m_ToolsMenuHeightMin = 30;
    static constexpr float m_RecalculateDelta = 1.0f;

    /// Level 0 is the main menu, level i + 1 the submenu opened from level i. Empty until the menu is built.
    [[nodiscard]] static const std::vector<ItemList>& ShownMenu();
    /// Whether the columns show below the frame-rate button, which a tap on it toggles. A game's own debug screen can
    /// open them too.
    [[nodiscard]] static bool MenuShown();
    static void ShowMenu(bool shown);
    /// Once, when the main menu has been built.
    static Base::Event<>& OnInited();

    /// The layout of one pass, for a screen of that height: the row height, and a column's height for that many items.
    [[nodiscard]] static int RowHeight(int screenHeight);
    [[nodiscard]] static int ColumnHeight(int screenHeight, int items);
    /// The frame-rate button's colour: 0 green, 1 yellow, 2 red.
    [[nodiscard]] static int RateBand(float framesPerSecond);

    [[nodiscard]] float FramesPerSecond() const noexcept { return m_Fps; }

protected:
    void OnStart() override;
    void OnDestroy() override;

private:
    void OnUpdate() override;
    void OnLateUpdate() override;
    void OnGUI();
    /// How far the pointer or the first touch moved the menu's columns since the last pass.
    [[nodiscard]] Engine::Vector2 PointerDrag(Engine::Vector2 pointer) const;
    /// Draws level `i` of the shown menu; false when the stack went wrong and the pass must stop.
    bool DrawLevel(size_t i, Engine::Vector2 pointer, Engine::Vector2 drag, const Engine::Gui::GUIStyle& button,
                   float rowHeight);

    std::unique_ptr<Engine::Gui::ImmediateGui> m_Gui;
    int m_LastFrameCount = 0;
    float m_LastTime = 0;
    float m_Fps = 0;
};

} // namespace KVN
