#pragma once

#include "ui/messages/UIMsgBoxData.h"
#include "ui/windows/UIBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Text;
}

namespace KVN::UI {

/// The in-game message box. A request that the player has silenced is skipped: the action of its confirming button
/// runs at once. A request made while a box is the top window is ignored; a box further down is rebuilt for it.
class UIMsgBox : public UIBase {
public:
    using Button = std::optional<MsgBoxBtnParam>;

    /// The reminder key that makes a Push a confirmation of spending `needVm` gems.
    static constexpr std::string_view TypeGold = "gold";

    /// Both forget what was silenced for this session.
    static void Init();
    static void DeInit();

    static void Push(MsgBoxType typ, std::string title, std::string content, Button btn1data = {}, Button btn2data = {},
                     ButtonColorGroup colorGroup = ButtonColorGroup::Default, std::string remainKey = {},
                     int64_t needVm = 0, bool everyday = true, std::string_view extraKey = {},
                     std::function<std::string(float)> countDownFunc = {},
                     EPopPanelType panelType = EPopPanelType::PopUp, int32_t contentFontSize = 0);
    /// Skips an amount below the configured minimum.
    static void PushVMMsg(std::shared_ptr<UIMsgBoxData> data, int64_t needVM);
    /// Skips a request without a key.
    static void PushMsgWithOnceReminder(std::shared_ptr<UIMsgBoxData> data);
    static void PushMsgWithEveryReminder(MsgBoxType typ, std::string title, std::string content, Button btn1data = {},
                                         Button btn2data = {}, ButtonColorGroup colorGroup = ButtonColorGroup::Default,
                                         std::string remainKey = {}, EPopPanelType panelType = EPopPanelType::PopUp);
    static void Pop();

    /// Null when the window was shown with other data.
    [[nodiscard]] const std::shared_ptr<UIMsgBoxData>& Data() const noexcept { return m_Data; }
    [[nodiscard]] ESortingOrder SortingOrder() const override { return ESortingOrder::CommonTopUi; }
    /// The box keeps the kind that it was opened with.
    void ReShow() override;

    static void RegisterType();

protected:
    [[nodiscard]] std::string assetPath() const override { return "Other/Ui_MessageBox"; }
    void OnInit() override;
    void OnLoad() override;
    void OnDestroyed() override;
    /// Closes the box, before a button's action runs.
    virtual void CallHideFunc();

private:
    using Object = Engine::Ref<Engine::SceneObject>;

    void Fill();
    void CheckAndSetToggleVisible(Object root);
    void SetTitleAndContent(Object root);
    void SetButtons(Object root);
    void SetButton(Object button, const MsgBoxBtnParam& param, UIEvent::Handler onClick, int siblingIndex);
    void Decorate(Object button, const MsgBoxBtnParam& param);
    void ShowTopText(Object button, const MsgBoxBtnParam& param);
    void SetCountdown();
    /// These change the layout until the next request.
    void Switch(Object object, bool active);
    Engine::Ref<Engine::Text> Write(Object parent, std::string_view path, std::string content);
    void Listen(Object object, UIEvent::Handler onClick);

    void UpdatePerSecond(float dt);
    void OnToggleChanged(bool value) { m_Tip = value; }
    void OnClickBtn1(Object, Engine::PointerEventData&);
    void OnClickBtn2(Object, Engine::PointerEventData&);
    void OnClickClose(Object, Engine::PointerEventData&) { CallHideFunc(); }
    void OnClickInfo(Object, Engine::PointerEventData&);

    std::shared_ptr<UIMsgBoxData> m_Data;
    Object m_Btn1;
    Object m_Btn2;
    Engine::Ref<Engine::Text> m_CountDownText;
    /// The state of the check box.
    bool m_Tip = false;
    /// Run backwards, these take the request's marks off the layout.
    std::vector<std::function<void()>> m_Undo;
};

} // namespace KVN::UI
