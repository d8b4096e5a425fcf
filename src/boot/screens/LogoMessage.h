#pragma once

#include "base/Event.h"
#include "base/Value.h"
#include "base/async/Routine.h"
#include "base/async/Task.h"
#include "ui/widgets/events/UIEvent.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Engine {
class Text;
}

namespace LogoMessage {

/// The number of buttons. `one_nc` and `two_nc` have no close button; `zero_nc` keeps it, as its only way out.
enum class EMsgBoxType : int32_t { zero = 0, one = 1, two = 2, zero_nc = 10, one_nc = 11, two_nc = 12 };

enum class ButtonColorGroup : int32_t {
    Red,
    Blue,
    Green,
    Golden,
    RedGreen,
    RedGold,
    RedBlue,
    GreenGold,
    GreenBlue,
    GoldBlue,
    Default,
};

struct MsgBoxBtnParam {
    /// The caption, already localized.
    std::string str;
    std::function<void(const Base::Value& param)> func;
    Base::Value param;
    /// Hides the box before `func` runs.
    bool shouldHide = true;
};

/// One request for the box.
struct UIMsgBoxInitData {
    EMsgBoxType typ = EMsgBoxType::zero;
    ButtonColorGroup colorGroup = ButtonColorGroup::Default;
    /// The empty text hides the title bar; no text at all shows it blank.
    std::optional<std::string> title;
    std::string content;
    std::optional<MsgBoxBtnParam> btn1data;
    std::optional<MsgBoxBtnParam> btn2data;
    /// The end of the countdown, in UTC milliseconds; 0 or less for none.
    int64_t endTimeStamp = 0;
    /// The countdown's clock, when not UTC.
    std::function<int64_t()> timeGetter;
    std::function<void()> timeUp;
};

/// The message box of the boot screens, which needs no window manager and serves on during play. On creation it puts
/// its canned boxes into CommonMsgUIProxy. A request replaces the open one, whose task then stays pending.
/// Main thread only.
class LogoMessage : public Engine::Component {
public:
    using Object = Engine::Ref<Engine::SceneObject>;
    using Button = std::optional<MsgBoxBtnParam>;
    using Action = std::function<void()>;

    Object root;
    /// These two show only while the player is logged in.
    Object BluredBG;
    Object BG;
    Engine::Ref<Engine::Text> title;
    Engine::Ref<Engine::Text> content;
    Object countDownRoot;

    /// True after a box is shown, false after each Hide.
    static inline Base::Event<bool> onLogoMessageShow;
    /// The game code supplies these.
    static inline Base::Delegate<float()> GetPayTotalFunc;
    static inline Base::Delegate<bool()> IsZvZInvader;

    [[nodiscard]] static Engine::Ref<LogoMessage> Instance() noexcept { return s_Instance; }
    static void SetInstance(LogoMessage* instance) noexcept { s_Instance = instance; }
    [[nodiscard]] static float GetPayTotal() { return GetPayTotalFunc ? GetPayTotalFunc() : 0; }
    [[nodiscard]] static bool GetIsZvzInvader() { return IsZvZInvader && IsZvZInvader(); }

    void ShowMessage(EMsgBoxType typ, std::optional<std::string> title, std::string content, Button btn1data = {},
                     Button btn2data = {}, ButtonColorGroup colorGroup = ButtonColorGroup::Default,
                     int64_t endTimeStamp = 0, Action timeUp = {}, std::function<int64_t()> timeGetter = {});
    void Show();
    void Hide();
    /// Asks the game code's map camera, except during the tutorial.
    void TryEnableCameraZoom(bool canZoom);
    [[nodiscard]] bool EnableCountdown() const noexcept { return m_EnableCountdown; }
    void SetEnableCountdown(bool enable) noexcept { m_EnableCountdown = enable; }

    void OnClickBtn1(Object, Engine::PointerEventData&) { Press(m_MessageData.btn1data); }
    void OnClickBtn2(Object, Engine::PointerEventData&) { Press(m_MessageData.btn2data); }
    void OnClickClose(Object, Engine::PointerEventData&) { Hide(); }

    static void ReLogin();
    static void AddListener(KVN::EventTriggerType eventType, Object object, KVN::UIEvent::Handler handler);
    static void RemoveListener(KVN::EventTriggerType eventType, Object object);

    // The canned boxes. They throw NullReferenceException while there is no box.

    static void ShowNetworkError(Action onClick);
    static void ShowInternalErrorMessage(Action onClick, std::string errorCode);
    static void ShowCommonRetryMessage(Action onClick, std::string message);
    static void ShowFixAssetConfirm(Action callback);
    static void ShowForceUpdateMessage();
    static void ShowAccountAlreadyBondMessage(std::function<void(bool)> onClick);
    static void ShowCertificationMessage(std::string message, Action callback);
    static void ShowCertificatedRemindMessage(Action callback);
    static void ShowPhoneNotBindingRemindMessage(Action callback);
    static Base::Task<> PushNetDisconnectBox(Action onClick = {});
    /// The empty text stands for the standard one; no text at all leaves the box blank.
    static Base::Task<> ShowOtherDeviceLoginTip(Action onConfirm, std::optional<std::string> describe = std::string());
    /// When the countdown runs out, the game restarts and the task stays pending.
    static Base::Task<> ShowServerMaintenanceTip(int64_t tipEndTime, bool bAllServerClosed);

    // Confirming a download uses the in-game box, so these need the window manager. Sizes are in bytes.

    static Base::Task<> ShowHotFixMessage(int64_t size);
    static Base::Routine ShowUpdateMessage(int64_t size);
    /// The box has no way to cancel, so `onCancel` never runs.
    static void ShowHotFixMessage(float megabytes, Action onCancel, Action onConfirm);

    static void RegisterType();

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void InstallHooks();
    void ShowBackgrounds(bool show);
    void ShowButtons();
    void UnbindButtons();
    void Press(Button button);
    void StepCountdown();

    static inline Engine::Ref<LogoMessage> s_Instance;

    bool m_EnableCountdown = false;
    Object m_BtnRoot;
    Object m_BtnOne;
    Object m_BtnTwo;
    UIMsgBoxInitData m_MessageData;
    Engine::Ref<Engine::Text> m_CountDownText;
};

} // namespace LogoMessage
