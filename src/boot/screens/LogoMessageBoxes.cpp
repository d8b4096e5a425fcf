// The canned boxes.
#include "boot/screens/LogoMessage.h"

#include "app/device/PlatformUtil.h"
#include "base/text/Format.h"
#include "boot/application/GameApp.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "config/localization/LocalizationMgr.h"
#include "integrations/hub/CustomerService.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/Waits.h"
#include "ui/messages/UIMsgBox.h"
#include "ui/windows/WndMgr.h"

namespace LogoMessage {

using KVN::Localization::LocalizationMgr;
using Action = LogoMessage::Action;

namespace {

constexpr std::string_view PromptTitle = "LC_MENU_prompt_title";
constexpr std::string_view RetryCaption = "LC_MENU_retry_cap";
constexpr std::string_view ConfirmCaption = "LC_MENU_confirm_cap";
constexpr std::string_view DisconnectedText = "LC_MENU_server_disconnected_desc";

std::string Text(std::string_view key) {
    return LocalizationMgr::Get(key);
}

// Calling an empty std::function throws, so this check is what lets callers of the canned boxes
// pass no action.
void Run(const Action& action) {
    if (action) {
        action();
    }
}

// The button's func is set even when the action is empty, and it ignores the button's param.
// shouldHide keeps its default, so the box is hidden before the action runs.
MsgBoxBtnParam MakeButton(std::string_view captionKey, Action action) {
    return {.str = Text(captionKey), .func = [action = std::move(action)](const Base::Value&) { Run(action); }};
}

/// Completes the task, then runs the action.
MsgBoxBtnParam MakeButton(std::string_view captionKey, Base::CompletionSource<> pressed, Action action) {
    return MakeButton(captionKey, [pressed, action = std::move(action)] {
        // The task is complete before the action starts, even if that action restarts the game or
        // throws. TrySetResult also puts up with a second press.
        pressed.TrySetResult();
        Run(action);
    });
}

// Only builds the action; nothing restarts until it is called. The pointer is kept without copying
// the text, so pass a string literal or something else that outlives the box.
Action Restart(const char* reason) {
    return [reason] {
        KVN::SDKHandler::TraceApplicationLog("GameApp Restart", reason);
        LogoMessage::ReLogin();
    };
}

// The help button takes btn1data and is green, the action button takes btn2data and is blue. The
// box has no close button, so the action button is the player's way out. The pay total is read
// when help is pressed, not when the box is built.
void ShowWithCustomerService(std::string content, std::string_view captionKey, Action action) {
    MsgBoxBtnParam help = MakeButton("LC_PLAYER_customer_service",
                                     [] { KVN::CustomerServices::Instance().ShowFaqs(LogoMessage::GetPayTotal()); });
    // Keeps the box up while the player reads the FAQs, so that the action button can still be
    // pressed afterwards.
    help.shouldHide = false;
    LogoMessage::Instance()->ShowMessage(EMsgBoxType::two_nc, Text(PromptTitle), std::move(content), std::move(help),
                                         MakeButton(captionKey, std::move(action)), ButtonColorGroup::GreenBlue);
}

// One button and no close button, so the player leaves through that button. The Default colour
// ends up as blue in OnlyButton.
void ShowNotice(std::string_view titleKey, std::string content, MsgBoxBtnParam button,
                ButtonColorGroup color = ButtonColorGroup::Default) {
    LogoMessage::Instance()->ShowMessage(EMsgBoxType::one_nc, Text(titleKey), std::move(content), std::move(button), {},
                                         color);
}

} // namespace

// Hooks not assigned here, such as ShowFloatTips and ShowLoadingMask, keep what they held before.
void LogoMessage::InstallHooks() {
    using Hooks = ::UI::CommonMsgUIProxy;
    Hooks::ShowForceUpdateMessage = &ShowForceUpdateMessage;
    // The cast picks the overload that takes a byte count and returns a task; the name alone would
    // be ambiguous with the one taking megabytes and two actions.
    Hooks::ShowResUpdateMessage = static_cast<Base::Task<> (*)(int64_t)>(&ShowHotFixMessage);
    Hooks::ShowUpdateMessage = &ShowUpdateMessage;
    Hooks::ShowCommonRetryMessage = &ShowCommonRetryMessage;
    Hooks::ShowInternalErrorMessage = &ShowInternalErrorMessage;
    Hooks::ShowNetworkError = &ShowNetworkError;
    Hooks::ShowServerMaintenanceTip = &ShowServerMaintenanceTip;
    Hooks::ShowOtherDeviceLoginTip = &ShowOtherDeviceLoginTip;
    Hooks::OnNeedConfirmToRecconect = &PushNetDisconnectBox;
    Hooks::ShowAccountAlreadyBondMessage = &ShowAccountAlreadyBondMessage;
    // The one hook bound to this object, so each new box has to install it again. It hides
    // whatever request is open, not just the disconnect notice, and a task waiting on that
    // request's button stays pending.
    Hooks::OnNetReconnected = {this, &LogoMessage::Hide};
    Hooks::ShowCertificationMessage = &ShowCertificationMessage;
    Hooks::ShowCertificatedRemindMessage = &ShowCertificatedRemindMessage;
    Hooks::ShowPhoneNotBindingRemindMessage = &ShowPhoneNotBindingRemindMessage;
    Hooks::ShowFixAssetConfirm = &ShowFixAssetConfirm;
}

void LogoMessage::ShowNetworkError(Action onClick) {
    ShowCommonRetryMessage(std::move(onClick), Text(DisconnectedText));
}

void LogoMessage::ShowInternalErrorMessage(Action onClick, std::string errorCode) {
    ShowCommonRetryMessage(std::move(onClick), LocalizationMgr::Format("LC_MENU_internal_error", errorCode));
}

// The network and internal error boxes end up here with their own texts. onClick runs for the
// retry button alone, not for help.
void LogoMessage::ShowCommonRetryMessage(Action onClick, std::string message) {
    ShowWithCustomerService(std::move(message), RetryCaption, std::move(onClick));
}

// The box offers no refusal: the player can confirm, or open the FAQs and come back to it.
void LogoMessage::ShowFixAssetConfirm(Action callback) {
    ShowWithCustomerService(Text("LC_ERRCODE_resourcerepairtips_01"), ConfirmCaption, std::move(callback));
}

void LogoMessage::ShowForceUpdateMessage() {
    ShowNotice(PromptTitle, Text("LC_MENU_need_new_version"), MakeButton("LC_MENU_go_to", &KVN::GameApp::OpenMarket));
}

void LogoMessage::ShowAccountAlreadyBondMessage(std::function<void(bool)> onClick) {
    // An empty onClick must stay an empty Action, because bind_front would wrap it into one that
    // looks set and throws when run. bind_front copies onClick, so the buttons do not depend on
    // this function's locals. Cancel sends false from the red button, confirm sends true from the
    // blue one.
    const auto answer = [&](bool yes) { return onClick ? Action(std::bind_front(onClick, yes)) : Action(); };
    Instance()->ShowMessage(EMsgBoxType::two_nc, Text(PromptTitle), Text("LC_MENU_account_bind_bound"),
                            MakeButton("LC_MENU_cancel", answer(false)), MakeButton("LC_MENU_confirm", answer(true)),
                            ButtonColorGroup::RedBlue);
}

// The caller supplies the finished message here, while only the title and caption are looked up by
// key.
void LogoMessage::ShowCertificationMessage(std::string message, Action callback) {
    ShowNotice("LC_CHINA_anti_addiction_new_title", std::move(message),
               MakeButton("LC_CHINA_understand_button", std::move(callback)), ButtonColorGroup::Green);
}

void LogoMessage::ShowCertificatedRemindMessage(Action callback) {
    ShowNotice("LC_CHINA_real_name_reminder_title", Text("LC_CHINA_real_name_already_esists_desc"),
               MakeButton("LC_CHINA_determine_button", std::move(callback)), ButtonColorGroup::Green);
}

void LogoMessage::ShowPhoneNotBindingRemindMessage(Action callback) {
    ShowNotice("LC_CHINA_tip_title", Text("LC_CHINA_phone_number_not_bind"),
               MakeButton("LC_CHINA_determine_button", std::move(callback)), ButtonColorGroup::Green);
}

// The button's copy of the completion source keeps the task alive after this returns. Only a press
// completes it: if OnNetReconnected hides the notice first, the task stays pending.
Base::Task<> LogoMessage::PushNetDisconnectBox(Action onClick) {
    const Base::CompletionSource<> pressed;
    ShowNotice("LC_MENU_server_disconnected_title", Text(DisconnectedText),
               MakeButton("LC_MENU_reconnect_cap", pressed, std::move(onClick)));
    return pressed.GetTask();
}

Base::Task<> LogoMessage::ShowOtherDeviceLoginTip(Action onConfirm, std::optional<std::string> describe) {
    const Base::CompletionSource<> pressed;
    // An absent describe does not equal the empty text, so it reaches value_or and gives a blank
    // notice.
    ShowNotice(PromptTitle, describe == "" ? Text("LC_MENU_account_login_other_device") : describe.value_or(""),
               MakeButton(ConfirmCaption, pressed, [onConfirm = std::move(onConfirm)] {
                   // A press completes the task, then runs onConfirm, then restarts. If onConfirm
                   // throws, the restart is not reached.
                   Run(onConfirm);
                   Restart("ShowOtherDeviceLoginTip_ReLogin")();
               }));
    return pressed.GetTask();
}

Base::Task<> LogoMessage::ShowServerMaintenanceTip(int64_t tipEndTime, bool /*bAllServerClosed*/) {
    const Base::CompletionSource<> pressed;
    const std::string content = Text("LC_MENU_server_in_progress");
    // Without an end time this is a plain notice. The three reason strings tell the restarts apart
    // in the log: 1 for the button beside a countdown, 2 for the countdown running out, 3 for the
    // button of this plain notice.
    if (tipEndTime <= 0) {
        ShowNotice(PromptTitle, content,
                   MakeButton(ConfirmCaption, pressed, Restart("ShowServerMaintenanceTip_ReLogin3")));
    } else {
        // The empty title hides the title bar. No timeGetter is passed, so tipEndTime is measured
        // against UTC.
        Instance()->ShowMessage(EMsgBoxType::one_nc, "", content,
                                MakeButton(ConfirmCaption, pressed, Restart("ShowServerMaintenanceTip_ReLogin1")), {},
                                ButtonColorGroup::Default, tipEndTime, Restart("ShowServerMaintenanceTip_ReLogin2"));
    }
    return pressed.GetTask();
}

Base::Task<> LogoMessage::ShowHotFixMessage(int64_t size) {
    const Base::CompletionSource<> pressed;
    // Converts bytes to units of 1024 * 1024: a size of 5242880 becomes 5.0, which the box prints
    // as 5.00M.
    ShowHotFixMessage(static_cast<float>(size) / 1024 / 1024, &KVN::PlatformUtil::QuitGame,
                      [pressed] { pressed.TrySetResult(); });
    return pressed.GetTask();
}

Base::Routine LogoMessage::ShowUpdateMessage(int64_t size) {
    // The task is made once, in the loop's initializer, so the box is shown a single time; after
    // that the routine just yields until the button completes the task.
    for (const Base::Task<> pressed = ShowHotFixMessage(size); !pressed.IsCompleted();) {
        co_yield nullptr;
    }
}

void LogoMessage::ShowHotFixMessage(float megabytes, Action /*onCancel*/, Action onConfirm) {
    const auto request = std::make_shared<KVN::UI::UIMsgBoxData>();
    request->typ = KVN::UI::MsgBoxType::OneButtonWithoutClose;
    request->colorGroup = KVN::UI::ButtonColorGroup::Blue;
    request->title = Text(PromptTitle);
    request->content = LocalizationMgr::Format("LC_MENU_need_dlc", Base::Format("{0:F2}M", megabytes));
    // MakeButton is used for its caption and its wrapped action. Only these two are handed on, as
    // the in-game box has its own button data; shouldHide and param are dropped.
    MsgBoxBtnParam confirm = MakeButton(ConfirmCaption, std::move(onConfirm));
    request->btn1data = {.str = std::move(confirm.str), .func = std::move(confirm.func)};
    // Somebody waits for the button.
    request->closeOnMask = false;
    KVN::UI::WndMgr::Show<KVN::UI::UIMsgBox>(request);
}

} // namespace LogoMessage
