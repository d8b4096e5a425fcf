#include "sdk/RegisterTypes.h"

#include "base/reflect/Class.h"
#include "core/RegisterTypes.h"
#include "sdk/account/AccountRecords.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKAppInfo.h"
#include "sdk/core/SDKEventBus.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/features/AudioRecordManager.h"
#include "sdk/core/features/LoginGroupView.h"
#include "sdk/core/http/HttpMethod.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/runtime/Lifecycle.h"
#include "sdk/core/runtime/NYXCoroutineMgr.h"
#include "sdk/device/DeviceTypes.h"
#include "sdk/login/Platform.h"
#include "sdk/login/ResultCode.h"

#include <mutex>

namespace NYX {
namespace {

void RegisterCore() {
    Reflect::Enum<HttpMethod>().Values(
        {"Get", "Head", "Post", "Put", "Delete", "Patch", "Merge", "Options", "TCP", "UDP"});
    Reflect::Enum<Names::ServerName>().Values({"Name", "Undefined", "Auth", "Antiaddiction", "Chat", "Translate",
                                               "GateWay", "Message", "Pay", "Mailserver", "Collector", "Aics", "Cproxy",
                                               "PayH5"},
                                              static_cast<int>(Names::ServerName::Name));
    Reflect::Enum<Env>().Values({"gold", "beta", "dev"});
    Reflect::Enum<VPNConnectState>().Values({"Unknown", "Disconnected", "Connected"});
    Reflect::Enum<Loglevels>().Values({"All", "Information", "Warning", "Error", "Exception", "None"});
    Reflect::Enum<SDKEventBus::V3EventType>().Values(
        {"RefreshMail", "NewMailToGroup", "MailStatusChange", "GroupMemberLeave", "GroupMemberAdd", "SystemBufferText",
         "MailEnterMusRoom", "MailLeaveMusRoom", "OnApplicationPause", "OnApplicationQuit",
         "OnApplicationEnterForeground", "OnApplicationEnterBackground", "NyxGameTimeUpdated", "OnAndroidBackPress",
         "OnCharacterLogin"});
    Reflect::Enum<SDKEventBus::V3NotificationType>().Values({"Level1", "Level2", "Level3", "Level4"});
    Reflect::Enum<Login::Platform>()
        .Values({"Default", "Facebook", "Apple", "GooglePlusV3", "HuaweiHms", "OpenWeixin"})
        .Values({"Anonymous", "Phone", "Email", "Line", "Twitter", "OneClickLogin", "GooglePlayGames", "Android",
                 "XiaoMi", "Oppo", "NineGame", "AndroidGlobal", "IOSChannel", "VK", "Quolba", "OtherChannel", "Discord",
                 "Unknown"},
                static_cast<int>(Login::Platform::Anonymous));
    Reflect::Enum<Utils::AudioFormat>().Values({"AAC"});
    OAuth::UI::LoginGroupView::RegisterType();
    NYXCoroutineMgr::RegisterType();
    NYXLifeCycleDelegator::RegisterType();
    SDKSettings::RegisterType();
}

void RegisterAccounts() {
    Reflect::Enum<Login::ResultCode>().Values({"OK", "Error", "AntiAddiction", "RejectPrivacyProtocol", "MustUpdate",
                                               "SwitchAccount", "BackToGameLogin", "ExitGame", "Cancel"},
                                              static_cast<int>(Login::ResultCode::OK));
    Reflect::Enum<CertifiedStatus>().Values({"NotCertified", "Certified", "Certifying", "CertifiedFail"},
                                            static_cast<int>(CertifiedStatus::NotCertified));
}

} // namespace

void RegisterTypes() {
    static std::once_flag s_Once;
    std::call_once(s_Once, [] {
        KVN::Core::RegisterTypes();
        const Reflect::ModuleScope module("NYX");
        RegisterCore();
        RegisterAccounts();
        RegisterDeviceTypes();
    });
}

} // namespace NYX
