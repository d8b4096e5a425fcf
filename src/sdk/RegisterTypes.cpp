/*
 * Names the SDK's enums for reflection, has its classes register themselves, then fills the
 * delegates through which its layers call each other. `RegisterTypes` drives all of it once per
 * process: the core library first, then the helpers here and the device types within the "NYX"
 * module scope, and the connecting functions last. Until it has run, nothing here has filled the
 * login steps. The name lists mirror enums declared in other headers, so an enum and its list have
 * to change together.
 */
#include "sdk/RegisterTypes.h"

#include "base/reflect/Class.h"
#include "core/RegisterTypes.h"
#include "sdk/account/AccountStepsLinks.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKAppInfo.h"
#include "sdk/core/SDKEventBus.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/http/HttpMethod.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/core/records/Platform.h"
#include "sdk/core/records/ResultCode.h"
#include "sdk/core/runtime/NYXCoroutineMgr.h"
#include "sdk/device/DeviceTypes.h"
#include "sdk/device/features/AudioRecordManager.h"
#include "sdk/device/features/LoginGroupView.h"
#include "sdk/login/AndroidGlobalLogin.h"
#include "sdk/login/MailboxLoginProxy.h"
#include "sdk/login/OneClickLogin.h"
#include "sdk/login/OtherChannelLogin.h"
#include "sdk/login/PhoneLoginProxy.h"
#include "sdk/manager/Lifecycle.h"
#include "sdk/pay/PayHooks.h"
#include "sdk/services/mail/ChatHooks.h"
#include "sdk/services/push/PushHooks.h"

#include <mutex>

namespace NYX {
namespace {

// A list holds names without numbers, so a name's position decides its value: swapping two
// entries, or dropping one in the middle, puts the wrong names on the values that follow. Has to
// run while the module scope of `RegisterTypes` is open.
void RegisterCore() {
    Reflect::Enum<HttpMethod>().Values(
        {"Get", "Head", "Post", "Put", "Delete", "Patch", "Merge", "Options", "TCP", "UDP"});
    // The second argument is the value at which the list starts. Taking it from the enumerator
    // itself keeps the names aligned whatever number `Name` has.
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
    // Two runs, because the second starts at the value of `Anonymous` and need not follow on from
    // `OpenWeixin`. A new platform goes to the end of the run whose numbers it continues.
    Reflect::Enum<Login::Platform>()
        .Values({"Default", "Facebook", "Apple", "GooglePlusV3", "HuaweiHms", "OpenWeixin"})
        .Values({"Anonymous", "Phone", "Email", "Line", "Twitter", "OneClickLogin", "GooglePlayGames", "Android",
                 "XiaoMi", "Oppo", "NineGame", "AndroidGlobal", "IOSChannel", "VK", "Quolba", "OtherChannel", "Discord",
                 "Unknown"},
                static_cast<int>(Login::Platform::Anonymous));
    Reflect::Enum<Utils::AudioFormat>().Values({"AAC"});
    OAuth::UI::LoginGroupView::RegisterType();
    AndroidGlobalLogin::RegisterType();
    OtherChannelLogin::RegisterType();
    NYXCoroutineMgr::RegisterType();
    NYXLifeCycleDelegator::RegisterType();
    SDKSettings::RegisterType();
}

void RegisterAccounts() {
    Reflect::Enum<Login::ResultCode>().Values({"OK", "Error", "AntiAddiction", "RejectPrivacyProtocol", "MustUpdate",
                                               "SwitchAccount", "BackToGameLogin", "ExitGame", "Cancel"},
                                              static_cast<int>(Login::ResultCode::OK));
    // Three forms for one enum: a run from the default start, a run from 100, and codes named one
    // by one. In the second run AUTH_BIND_ACCOUNT_THIRD_CHANNEL_INIT_ERROR is 100, the next name
    // 101, and the fifteenth, AUTH_ACCOUNT_UNBOUND_PHONE, 114. Append to a run only a code that
    // carries its next number; the others belong with the `Value` calls, which take the number
    // from the enumerator and so do not depend on order.
    Reflect::Enum<AuthV3CallbackCode>()
        .Values({"AUTH_SUCCESS", "AUTH_UNKNOWN_ERROR", "AUTH_MISSING_PARAMTERS", "AUTH_EMPTY_CHARACTER",
                 "AUTH_HAS_CHARACTER", "AUTH_USER_CANCEL", "AUTH_SET_CHARACTER_SUCCESS", "AUTH_SET_CHARACTER_ERROR",
                 "AUTH_THIRD_CHANNEL_LOGIN_ERROR", "AUTH_CERTIFICATION_CHANGE_LOGIN_TYPE"})
        .Values({"AUTH_BIND_ACCOUNT_THIRD_CHANNEL_INIT_ERROR", "AUTH_BIND_ACCOUNT_THIRD_CHANNEL_LOGIN_ERROR",
                 "AUTH_BIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_PARAMETER_ERROR",
                 "AUTH_BIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_ERROR",
                 "AUTHBIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_JSON_ERROR", "AUTHBIND_ACCOUNT_THIRD_CHANNEL_JWT_ERROR",
                 "AUTH_BIND_ACCOUNT_THIRD_CHANNEL_GET_CHARACTER_LIST_ERROR",
                 "AUTH_BIND_ACCOUNT_THIRD_CHANNEL_HAS_CHARACTERS", "AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR",
                 "AUTH_PHONE_LOGIN_PASSWORD_INVALID", "AUTH_MAILBOX_LOGIN_PASSWORD_INVALID",
                 "AUTH_PHONE_LOGIN_NONE_CACHED_ERROR", "AUTH_MAILBOX_LOGIN_NONE_CACHED_ERROR",
                 "AUTH_ONE_CLICK_LOGIN_PASSWORD_INVALID", "AUTH_ACCOUNT_UNBOUND_PHONE"},
                100)
        .Value("AUTH_AGE_UNDER_14", AuthV3CallbackCode::AUTH_AGE_UNDER_14)
        .Value("AUTH_DEVICE_BANNED_ERROR", AuthV3CallbackCode::AUTH_DEVICE_BANNED_ERROR)
        .Value("AUTH_ACCOUNT_BANNED_ERROR", AuthV3CallbackCode::AUTH_ACCOUNT_BANNED_ERROR)
        .Value("AUTH_NOT_SUPPORT_ERROR", AuthV3CallbackCode::AUTH_NOT_SUPPORT_ERROR)
        .Value("AUTH_BIND_ACCOUNT_ALREADY_EXIST_PLATFORM", AuthV3CallbackCode::AUTH_BIND_ACCOUNT_ALREADY_EXIST_PLATFORM)
        .Value("AUTH_CHARACTER_BANNED_ERROR", AuthV3CallbackCode::AUTH_CHARACTER_BANNED_ERROR)
        .Value("AUTH_PHONE_LOGIN_ACCOUNT_NOT_EXIST", AuthV3CallbackCode::AUTH_PHONE_LOGIN_ACCOUNT_NOT_EXIST)
        .Value("AUTH_PHONE_LOGIN_CODE_NOT_MATCH", AuthV3CallbackCode::AUTH_PHONE_LOGIN_CODE_NOT_MATCH)
        .Value("AUTH_MAILBOX_LOGIN_ACCOUNT_NOT_EXIST", AuthV3CallbackCode::AUTH_MAILBOX_LOGIN_ACCOUNT_NOT_EXIST)
        .Value("AUTH_MAILBOX_LOGIN_CODE_NOT_MATCH", AuthV3CallbackCode::AUTH_MAILBOX_LOGIN_CODE_NOT_MATCH)
        .Value("AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT", AuthV3CallbackCode::AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT)
        .Value("AUTH_REFRESH_TOKEN_REVOKED", AuthV3CallbackCode::AUTH_REFRESH_TOKEN_REVOKED);
    // Starts at -1, which makes the three values -1, 0 and 1: zero stands for a ban for a time,
    // not for the absence of one.
    Reflect::Enum<AccountBannedType>().Values(
        {"AccountBannedTypeNone", "AccountBannedTypeTime", "AccountBannedTypePermanent"}, -1);
    Reflect::Enum<AccountBannedStatus>().Values({"AccountNormal", "AccountBanned", "DeviceBanned"});
    MailboxLoginProxy::RegisterType();
    PhoneLoginProxy::RegisterType();
    OneClickLogin::RegisterType();
    Reflect::Enum<CertifiedStatus>().Values({"NotCertified", "Certified", "Certifying", "CertifiedFail"},
                                            static_cast<int>(CertifiedStatus::NotCertified));
}

} // namespace

void RegisterTypes() {
    static std::once_flag s_Once;
    // A thread that arrives while the first call is still working waits for it to finish, so on
    // return the types are there for both. If the lambda throws, the flag stays unset and the next
    // call runs the whole list again. Nothing inside may call `RegisterTypes`, since it would wait
    // for itself.
    std::call_once(s_Once, [] {
        // Runs before the scope below opens, so the core's types do not come under "NYX".
        KVN::Core::RegisterTypes();
        const Reflect::ModuleScope module("NYX");
        RegisterCore();
        RegisterAccounts();
        RegisterDeviceTypes();
        // The account's two connecting functions only assign delegates. The managers behind them
        // are fetched when a delegate is called, so connecting does not construct them.
        ConnectAccountSteps();
        ConnectSessionHooks();
        Chat::ConnectMailHooks();
        ConnectPayHooks();
        ConnectPushHooks();
    });
}

} // namespace NYX
