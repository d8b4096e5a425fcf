/*
 * Gives the hooks of CommonMsgUIProxy their storage and a default each, so that they can be called
 * before a real screen has taken them over. Most defaults log an error and let the flow go on,
 * often by running the callback at once; the others throw NotImplementedException. RestoreDefaults
 * sets them all and runs once during static initialisation, after which LogoMessage::InstallHooks
 * replaces many of them.
 */
#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LoginUIProxy.h"

#include "base/text/Format.h"
#include "boot/screens/LogoLoading.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"

namespace UI {
namespace {

using Action = CommonMsgUIProxy::Action;

// The action runs straight after the log line, as if the player had pressed the button at once.
// The default ShowNetworkError thus goes directly to its retry.
void Remind(const std::string& line, const Action& then = {}) {
    Engine::Log::Error(line);
    if (then) {
        then();
    }
}

// Both parameters are taken by value because the coroutine suspends before using them; references
// to the caller's temporaries could dangle by then.
Base::Task<> RemindNextFrame(std::string line, Action first = {}) {
    co_await Engine::NextFrame();
    if (first) {
        first();
    }
    Remind(line);
}

std::string UpdateReminder(int64_t size) {
    return Base::Format("需要玩家同意更新资源:{0}, 请项目完善界面表现", size);
}

// The generic parameter pack lets one lambda fit hooks with different arguments. It throws when
// the hook is called, not when it is assigned.
auto Unimplemented(const char* message) {
    return [message](const auto&...) { throw NotImplementedException(message); };
}

} // namespace

// These definitions have to stay above s_HooksSet. Dynamic initialisation within a file runs from
// top to bottom, so a hook defined further down could be constructed after its default was
// assigned, and lose it.
decltype(CommonMsgUIProxy::ShowInternalErrorMessage) CommonMsgUIProxy::ShowInternalErrorMessage;
decltype(CommonMsgUIProxy::ShowNetworkError) CommonMsgUIProxy::ShowNetworkError;
decltype(CommonMsgUIProxy::ShowFloatTips) CommonMsgUIProxy::ShowFloatTips;
decltype(CommonMsgUIProxy::ShowForceUpdateMessage) CommonMsgUIProxy::ShowForceUpdateMessage;
decltype(CommonMsgUIProxy::ShowResUpdateMessage) CommonMsgUIProxy::ShowResUpdateMessage;
decltype(CommonMsgUIProxy::ShowAnonymousWarning) CommonMsgUIProxy::ShowAnonymousWarning;
decltype(CommonMsgUIProxy::ShowUpdateMessage) CommonMsgUIProxy::ShowUpdateMessage;
decltype(CommonMsgUIProxy::ShowCommonRetryMessage) CommonMsgUIProxy::ShowCommonRetryMessage;
decltype(CommonMsgUIProxy::ShowAccountAlreadyBondMessage) CommonMsgUIProxy::ShowAccountAlreadyBondMessage;
decltype(CommonMsgUIProxy::ShowServerMaintenanceTip) CommonMsgUIProxy::ShowServerMaintenanceTip;
decltype(CommonMsgUIProxy::ShowOtherDeviceLoginTip) CommonMsgUIProxy::ShowOtherDeviceLoginTip;
decltype(CommonMsgUIProxy::OnNeedConfirmToRecconect) CommonMsgUIProxy::OnNeedConfirmToRecconect;
decltype(CommonMsgUIProxy::OnNetReconnected) CommonMsgUIProxy::OnNetReconnected;
decltype(CommonMsgUIProxy::ShowLoadingMask) CommonMsgUIProxy::ShowLoadingMask;
decltype(CommonMsgUIProxy::HideLoadingMask) CommonMsgUIProxy::HideLoadingMask;
decltype(CommonMsgUIProxy::ShowPhoneLogin) CommonMsgUIProxy::ShowPhoneLogin;
decltype(CommonMsgUIProxy::HidePhoneLogin) CommonMsgUIProxy::HidePhoneLogin;
decltype(CommonMsgUIProxy::Certificate) CommonMsgUIProxy::Certificate;
decltype(CommonMsgUIProxy::ShowCertificationMessage) CommonMsgUIProxy::ShowCertificationMessage;
decltype(CommonMsgUIProxy::ShowCertificatedRemindMessage) CommonMsgUIProxy::ShowCertificatedRemindMessage;
decltype(CommonMsgUIProxy::ShowPhoneNotBindingRemindMessage) CommonMsgUIProxy::ShowPhoneNotBindingRemindMessage;
decltype(CommonMsgUIProxy::ShowFixAssetConfirm) CommonMsgUIProxy::ShowFixAssetConfirm;

// Overwrites every hook, including those a message box has installed. They come back only when
// something assigns them again, as a newly created LogoMessage does.
void CommonMsgUIProxy::RestoreDefaults() {
    ShowInternalErrorMessage = [](const Action& onClick, const std::string& error) {
        Remind("关键步骤发生错误:" + error + ", 请项目完善界面表现，方便客服定位问题", onClick);
    };
    ShowNetworkError = [](const Action& onClick) {
        Remind("关键步骤发生错误:, 请项目完善界面表现，方便客服定位问题", onClick);
    };
    ShowFloatTips = [](const std::string& info) { Remind("显示浮窗信息 " + info + ", 请项目组完善界面表现"); };
    ShowForceUpdateMessage = [] { Remind("强制更新！！请项目完善本游戏强制更新的界面表现"); };
    ShowResUpdateMessage = &CommonMsgUIProxy::DefaultResUpdateMessage;
    ShowAnonymousWarning = [] { return RemindNextFrame("显示游客账号警告，请项目完善界面表现"); };
    ShowUpdateMessage = &CommonMsgUIProxy::DefaultUpdateMessageFunc;
    // The message text is dropped, and only the fixed line is logged.
    ShowCommonRetryMessage = [](const Action& onClick, const std::string&) {
        Remind("通用‘客服帮助’&‘重试’提示，请项目完善界面表现", onClick);
    };
    // Answers false, the same value as the cancel button of the real box.
    ShowAccountAlreadyBondMessage = [](const Answer& onClick) {
        Remind("本账号已经绑定了其他角色，请项目完善界面表现");
        if (onClick) {
            onClick(false);
        }
    };
    ShowServerMaintenanceTip = [](int64_t, bool) { return RemindNextFrame("服务器维护中，请项目完善界面表现"); };
    ShowOtherDeviceLoginTip = [](const Action& onClick, const std::string&) {
        return RemindNextFrame("账号在其他设备已登录，请项目完善界面表现", onClick);
    };
    // The returned task completes after the next frame whether or not there is an action, so a
    // caller awaiting it is not held up.
    OnNeedConfirmToRecconect = [](const Action& onClick) {
        return RemindNextFrame("网络失去链接，请项目完善本提示的界面表现", onClick);
    };
    OnNetReconnected = [] { Remind("网络重新链接上，请项目控制好界面表现，比如关闭失去链接提示界面"); };
    ShowLoadingMask = [] { Remind("网络失去链接，开始转圈圈，请项目完善本界面表现的具体细节"); };
    HideLoadingMask = [] { Remind("关闭网络失去链接的转圈圈蒙板，请项目完善本界面表现的具体细节"); };
    // The callback hears the outcome, empty values and false, before the exception leaves the
    // hook. Callers therefore have to expect both.
    ShowPhoneLogin = [](const PhoneLoginCallback& callback) {
        if (callback) {
            callback({}, {}, false);
        }
        throw NotImplementedException("Phone login not implemented");
    };
    HidePhoneLogin = Unimplemented("Hide phone login not implemented");
    Certificate = Unimplemented("Certificate not implemented");
    ShowCertificationMessage = Unimplemented("Certificate message not implemented");
    ShowCertificatedRemindMessage = Unimplemented("Certificated remind message not implemented");
    ShowPhoneNotBindingRemindMessage = Unimplemented("Phone not binding remind message not implemented");
    ShowFixAssetConfirm = Unimplemented("Show fix asset confirm not implemented");
}

namespace {
// Every hook holds its default from launch on, before any caller or the boot message box replaces it.
const bool s_HooksSet = (CommonMsgUIProxy::RestoreDefaults(), true);
} // namespace

// Does not ask the player: it logs the size, waits one frame and completes, so the awaiting update
// goes ahead.
Base::Task<> CommonMsgUIProxy::DefaultResUpdateMessage(int64_t assetSize) {
    Remind(UpdateReminder(assetSize));
    co_await Engine::NextFrame();
}

// Ends without yielding, so a routine waiting on it continues as though the update had been
// accepted.
Base::Routine CommonMsgUIProxy::DefaultUpdateMessageFunc(int64_t size) {
    Remind(UpdateReminder(size));
    co_return;
}

// Calls the loading screen directly and is not a replaceable hook.
void LoginUIProxy::ShowBackground() {
    KVN::LogoLoading::ShowBackground();
}

} // namespace UI
