#pragma once

#include "ui/windows/UIBase.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {
class Toggle;
}

namespace KVN::UI {
class ButtonScale;
}

namespace UI {

class UILoginProtocolData : public KVN::UI::UIData {
public:
    /// Gets true when the player accepts. Storing the consent is up to the caller.
    std::function<void(bool)> callback;
};

/// The user agreement, for reading or for acceptance. Shown with UILoginProtocolData it always asks for acceptance.
class UILoginProtocol : public KVN::UI::UIBase {
public:
    using LinkActions = std::map<std::string, std::function<void()>, std::less<>>;

    static void ShowMenu(bool isView);
    /// Takes the address out of each "[-1#name](herf=address)", leaving a rich text's link tag, and adds an action
    /// that opens it.
    [[nodiscard]] static std::string MatchHyperLinks(std::string_view input, LinkActions& hrefInfo);

    [[nodiscard]] KVN::UI::ESortingOrder SortingOrder() const override { return KVN::UI::ESortingOrder::MaxOrder; }

    void OnHyperLinkClick(const std::string& name, int id);
    void OnAgreeToggleValueChanged(bool value);
    void OnConfirmClick(Engine::Ref<Engine::SceneObject>, Engine::PointerEventData&);

protected:
    [[nodiscard]] std::string assetPath() const override { return "Login/UILoginProtocol"; }
    void OnInit() override;
    void OnLoad() override;
    void OnDestroyed() override { m_HyperLinkActions.clear(); }

private:
    [[nodiscard]] bool IsView() const noexcept { return s_IsView && !m_UIData; }

    static inline bool s_IsView = false;

    std::shared_ptr<UILoginProtocolData> m_UIData;
    Engine::Ref<KVN::UI::ButtonScale> m_AgreeButton;
    Engine::Ref<Engine::Toggle> m_AgreeToggle;
    LinkActions m_HyperLinkActions;
};

} // namespace UI
