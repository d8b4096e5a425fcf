/*
 * Shows the agreement text with links that can be clicked, and closes the window on confirmation.
 * Loading turns the link markup into rich text tags and fills a map from link name to action,
 * which a click on a link then searches. Whether the window is for reading or for acceptance
 * follows from a static flag and the data passed in, and that decides if the toggle counts.
 */
#include "boot/screens/UILoginProtocol.h"

#include "base/text/Regex.h"
#include "config/localization/LocalizationMgr.h"
#include "core/log/D.h"
#include "platform/engine/Application.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/controls/Toggle.h"
#include "platform/ui/layout/LayoutRebuilder.h"
#include "ui/components/ButtonScale.h"
#include "ui/widgets/text/KVNRichText.h"
#include "ui/windows/WndMgr.h"

namespace UI {

using KVN::Localization::LocalizationMgr;
using KVN::UI::WndMgr;

void UILoginProtocol::ShowMenu(bool isView) {
    // Set ahead of Show because OnLoad reads it. The flag is static and keeps its value after the
    // window closes, until the next ShowMenu.
    s_IsView = isView;
    WndMgr::Show<UILoginProtocol>();
}

// "[-1#Terms](herf=ADDR)" becomes "[-1#Terms]", and hrefInfo gains an entry "Terms" that opens
// ADDR. Text that doesn't match is kept as it stands.
std::string UILoginProtocol::MatchHyperLinks(std::string_view input, LinkActions& hrefInfo) {
    // "herf" is what the shipped texts say.
    static const Base::Regex s_Link(R"((?<tag>\[-1#(?<name>.+?)\]\s*)\(herf=(?<address>.+?)\))");
    return s_Link.Replace(input, [&](const Base::RegexMatch& link) {
        const std::string name = LocalizationMgr::Fix(link.Group("name").Text);
        const auto open = [address = link.Group("address").Text] { Engine::Application::OpenUrl(address); };
        // emplace keeps the entry already there, so two links of one name both open the first
        // one's address.
        if (!hrefInfo.emplace(name, open).second) {
            KVN::D::Error("Duplicate href key: {0}", name);
        }
        return link.Group("tag").Text;
    });
}

void UILoginProtocol::OnInit() {
    // Null if the window was given no data or data of another type; s_IsView alone then decides
    // the mode.
    m_UIData = std::dynamic_pointer_cast<UILoginProtocolData>(InitData());
    m_HyperLinkActions.clear();
}

void UILoginProtocol::OnLoad() {
    m_AgreeToggle = GetComponent<Engine::Toggle>("Agree");
    m_AgreeButton = GetComponent<KVN::UI::ButtonScale>("Animation/BtnGreen");
    m_AgreeToggle->ValueChanged.AddOnce({this, &UILoginProtocol::OnAgreeToggleValueChanged});
    m_AgreeToggle->GetSceneObject()->SetActive(!IsView());

    const auto text = GetComponent<KVN::UI::KVNRichText>("Animation/TxtList/ViewPort/Content/Txt");
    // Emptied before matching, or names from an earlier load would be logged as duplicates.
    m_HyperLinkActions.clear();
    text->SetText(MatchHyperLinks(LocalizationMgr::Get("LC_MENU_agreement_content"), m_HyperLinkActions));
    text->OnHrefClick.AddOnce({this, &UILoginProtocol::OnHyperLinkClick});
    Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(text->GetComponent<Engine::RectTransform>());
    AddListener(KVN::EventTriggerType::Click, m_AgreeButton->GetSceneObject(),
                {this, &UILoginProtocol::OnConfirmClick});
}

void UILoginProtocol::OnHyperLinkClick(const std::string& name, int /*id*/) {
    if (const auto found = m_HyperLinkActions.find(name); found != m_HyperLinkActions.end()) {
        // A copy, so the action survives if the map is cleared while it runs.
        const auto open = found->second;
        open();
    }
}

void UILoginProtocol::OnAgreeToggleValueChanged(bool value) {
    m_AgreeButton->SetInteractable(value);
}

void UILoginProtocol::OnConfirmClick(Engine::Ref<Engine::SceneObject>, Engine::PointerEventData&) {
    // The button follows the toggle only when the toggle changes, so one that starts out unticked
    // is caught here.
    if (!IsView() && !m_AgreeToggle->IsOn()) {
        return;
    }
    // With data present IsView is false, so the callback is reached only with the toggle on.
    if (const auto callback = m_UIData ? m_UIData->callback : nullptr) {
        callback(true);
    }
    WndMgr::Hide<UILoginProtocol>();
}

} // namespace UI
