#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LoginUIProxy.h"

#include "base/text/Format.h"
#include "boot/screens/LogoLoading.h"
#include "platform/engine/Log.h"
#include "platform/engine/Waits.h"

namespace UI {
namespace {

using Action = CommonMsgUIProxy::Action;

void Remind(const std::string& line, const Action& then = {}) {
    Engine::Log::Error(line);
    if (then) {
        then();
    }
}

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

auto Unimplemented(const char* message) {
    return [message](const auto&...) { throw NotImplementedException(message); };
}

} // namespace

#define KVN_DEFAULT_HOOK(name) decltype(CommonMsgUIProxy::name) CommonMsgUIProxy::name

KVN_DEFAULT_HOOK(ShowInternalErrorMessage) = [](const Action& onClick, const std::string& error) {
    Remind("关键步骤发生错误:" + error + ", 请项目完善界面表现，方便客服定位问题", onClick);
};
KVN_DEFAULT_HOOK(ShowNetworkError) = [](const Action& onClick) {
    Remind("关键步骤发生错误:, 请项目完善界面表现，方便客服定位问题", onClick);
};
KVN_DEFAULT_HOOK(ShowFloatTips) = [](const std::string& info) {
    Remind("显示浮窗信息 " + info + ", 请项目组完善界面表现");
};
KVN_DEFAULT_HOOK(ShowForceUpdateMessage) = [] { Remind("强制更新！！请项目完善本游戏强制更新的界面表现"); };
KVN_DEFAULT_HOOK(ShowResUpdateMessage) = &CommonMsgUIProxy::DefaultResUpdateMessage;
KVN_DEFAULT_HOOK(ShowAnonymousWarning) = [] { return RemindNextFrame("显示游客账号警告，请项目完善界面表现"); };
KVN_DEFAULT_HOOK(ShowUpdateMessage) = &CommonMsgUIProxy::DefaultUpdateMessageFunc;
KVN_DEFAULT_HOOK(ShowCommonRetryMessage) = [](const Action& onClick, const std::string&) {
    Remind("通用‘客服帮助’&‘重试’提示，请项目完善界面表现", onClick);
};
KVN_DEFAULT_HOOK(ShowAccountAlreadyBondMessage) = [](const Answer& onClick) {
    Remind("本账号已经绑定了其他角色，请项目完善界面表现");
    if (onClick) {
        onClick(false);
    }
};
KVN_DEFAULT_HOOK(ShowServerMaintenanceTip) = [](int64_t, bool) {
    return RemindNextFrame("服务器维护中，请项目完善界面表现");
};
KVN_DEFAULT_HOOK(ShowOtherDeviceLoginTip) = [](const Action& onClick, const std::string&) {
    return RemindNextFrame("账号在其他设备已登录，请项目完善界面表现", onClick);
};
KVN_DEFAULT_HOOK(OnNeedConfirmToRecconect) = [](const Action& onClick) {
    return RemindNextFrame("网络失去链接，请项目完善本提示的界面表现", onClick);
};
KVN_DEFAULT_HOOK(OnNetReconnected) = [] { Remind("网络重新链接上，请项目控制好界面表现，比如关闭失去链接提示界面"); };
KVN_DEFAULT_HOOK(ShowLoadingMask) = [] { Remind("网络失去链接，开始转圈圈，请项目完善本界面表现的具体细节"); };
KVN_DEFAULT_HOOK(HideLoadingMask) = [] { Remind("关闭网络失去链接的转圈圈蒙板，请项目完善本界面表现的具体细节"); };
KVN_DEFAULT_HOOK(ShowPhoneLogin) = [](const PhoneLoginCallback& callback) {
    if (callback) {
        callback({}, {}, false);
    }
    throw NotImplementedException("Phone login not implemented");
};
KVN_DEFAULT_HOOK(HidePhoneLogin) = Unimplemented("Hide phone login not implemented");
KVN_DEFAULT_HOOK(Certificate) = Unimplemented("Certificate not implemented");
KVN_DEFAULT_HOOK(ShowCertificationMessage) = Unimplemented("Certificate message not implemented");
KVN_DEFAULT_HOOK(ShowCertificatedRemindMessage) = Unimplemented("Certificated remind message not implemented");
KVN_DEFAULT_HOOK(ShowPhoneNotBindingRemindMessage) = Unimplemented("Phone not binding remind message not implemented");
KVN_DEFAULT_HOOK(ShowFixAssetConfirm) = Unimplemented("Show fix asset confirm not implemented");

#undef KVN_DEFAULT_HOOK

Base::Task<> CommonMsgUIProxy::DefaultResUpdateMessage(int64_t assetSize) {
    Remind(UpdateReminder(assetSize));
    co_await Engine::NextFrame();
}

Base::Routine CommonMsgUIProxy::DefaultUpdateMessageFunc(int64_t size) {
    Remind(UpdateReminder(size));
    co_return;
}

void LoginUIProxy::ShowBackground() {
    KVN::LogoLoading::ShowBackground();
}

} // namespace UI
