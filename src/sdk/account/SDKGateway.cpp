#include "sdk/account/SDKGateway.h"

#include "sdk/account/SDKAuthImplement.h"

#include "base/text/Strings.h"
#include "platform/engine/SystemInfo.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/NyxGameTime.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/CollectorRequests.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/foundation/ZROpenUDID.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/CharacterHeartBeat.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/device/channel/NyxSdk.h"

namespace NYX {
namespace {

using Content = std::optional<std::string>;
using GatewayCallback = SDKGateway::GatewayCallback;

constexpr auto GateWay = Names::ServerName::GateWay;
constexpr const char* NoAccountMessage = "AccountID 和 AccountName 不能同时为空,必须有一个参数";

std::string GatewayUrl(std::string_view path) {
    return Names::SharedInstance().GetServerUrl(GateWay).append(path);
}

/// The form field that names an account; nothing when neither is given.
std::optional<std::pair<std::string, std::string>> AccountField(const std::string& id, const std::string& name) {
    if (id.empty() && name.empty()) {
        return std::nullopt;
    }
    return id.empty() ? std::pair{"account_name", name} : std::pair{"account_id", id};
}

/// A GET that needs the client id but no login. Before the SDK's start it is refused, in words that name `subject`.
void GetAsClient(std::string_view subject, std::string_view path, const std::string& query, const TextMap& headers,
                 GatewayCallback callback) {
    const auto& app = SDKContext::Instance().appInfo;
    if (!app) {
        constexpr const char* Reason = "The SDK has not been started.";
        NYX_ERROR("Get{0} error = {1}", subject, Reason);
        return AnswerIfAny(callback, false, Base::Format("Exception get {0}.e={1}", subject, Reason), "");
    }
    SDKCore::Get(GatewayUrl(path) + "?client_id=" + app->ClientId() + query, GateWay, std::move(callback), headers);
}

/// Empty when any fact cannot be had.
std::string GetLogExtraInfo() {
    try {
        const std::shared_ptr<SDKAuthInitparameter> login =
            SDKAuthImplement::Instance().GetSDKAuthInitialedParameter(Login::Platform::Unknown);
        if (!login) {
            return {};
        }
        const int rootState = Foundation::DeviceRootState();
        return PlainJSON::Serialize(Base::ValueMap{
            {"pf_open_udid", Foundation::GetUDID()},
            {"open_udid", login->Udid},
            {"platform", Foundation::PlatformName()},
            {"bundle_id", CommonUtil::GetBundleId()},
            {"app_version", Foundation::AppVersion()},
            {"os_version", Foundation::OSVersion()},
            {"device_name", Foundation::DeviceInfo()},
            {"locale_country", Foundation::LocaleCountryCode()},
            {"locale_language", Foundation::LocaleLanguageCode()},
            {"device_state", rootState == -1 ? "" : std::to_string(rootState)},
            {"vpn_status", Base::ToText(Foundation::IsVPNConnected())},
            {"google_aid", Foundation::GoogleAdvertisingID()},
            {"android_id", ZROpenUDID::GetAndroidID()},
            {"device_id", Engine::SystemInfo::Get().DeviceUniqueIdentifier},
            {"mac_address", Foundation::MACAddress()},
            {"latitude", Base::ToText(Foundation::Latitude())},
            {"longitude", Base::ToText(Foundation::Longitude())},
            {"altitude", Base::ToText(Foundation::Altitude())},
            {"network_type", Foundation::GetNetworkState()},
            {"third_part_device_id", ""},
            {"firebase_instance_id", Foundation::FireBaseInstanceID()},
            {"oaid", ""},
        });
    } catch (const std::exception&) {
        return {};
    }
}

void UploadLogExtraInfo() {
    const std::string report = GetLogExtraInfo();
    SDKCore::NYXCharacterRequest(GateWay, "/authorize/character/extrainfo", HttpMethod::Post, {{"extra_info", report}},
                                 [report](bool success, const std::string& message, const Content& reply) {
                                     NYX_LOG(
                                         "Finish upload character log extra info.{0} message={1} data={2} extra={3}",
                                         success, message, reply.value_or(""), report);
                                 });
}

void ReportRefusedHeartBeat(const std::string& countryCode, const std::string& message, const std::string& reply) {
    static RunState<bool> s_Reported;
    if (!NyxSwitch::GetSwitch("enable_upload_character_heartbeat_error") || std::exchange(*s_Reported, true)) {
        return;
    }
    NYX_LOG("doing character heartbeat error log");
    const auto& app = SDKContext::Instance().appInfo;
    if (app && Base::EqualsIgnoreCase(app->GameId, GlobalUtil::GAME_ID_R5M8)) {
        UploadLogUtil::Instance().UploadCallbackIgnoreEnableLogSwitch(
            "CharacterHeartBeatError", "", "errMsg: " + message, "",
            "data: " + reply + ", countryCode: " + countryCode);
    }
}

void OnHeartBeatReply(const std::string& countryCode, bool success, const std::string& message,
                      const Content& content) {
    try {
        const Base::Value reply = PlainJSON::Deserialize(content.value_or(""));
        const Base::Value* verdict = reply.AsMap().Find("success");
        const bool accepted = verdict && verdict->AsBool();
        if (success && !accepted) {
            ReportRefusedHeartBeat(countryCode, message, *content);
        }
        NyxGameTime::UpdateTime(PlainJSON::SafeGetString(reply, "server_time_now_unix"));
    } catch (const std::exception& error) {
        NYX_LOG("SendHeartBeatLog exception: {0}, countryCode: {1}", Base::Describe(error), countryCode);
    }
}

} // namespace

void SDKGateway::CharacterAuthorize(const std::string& characterID, const std::string& scope, GatewayCallback callBack,
                                    bool needCharacterIDs, const std::optional<std::string>& deviceID) {
    NYX_LOG("Gateway CharacterAuthorize");
    Base::ValueMap param{{"current_character_id", characterID},
                         {"need_character_ids", needCharacterIDs ? "true" : "false"},
                         {"scope", scope},
                         {"device_id", deviceID.value_or(Engine::SystemInfo::Get().DeviceUniqueIdentifier)},
                         {"bundle_id", CommonUtil::GetBundleId()}};
    NYX_LOG("Gateway CharacterAuthorize...start request.characterID=" + characterID);
    auto onReply = [characterID, callBack = std::move(callBack)](bool success, const std::string& message,
                                                                 const Content& reply) {
        NYX_LOG("Gateway CharacterAuthorize...request finished, success:{0}, message:{1} characterID={2}", success,
                message, characterID);
        // First, as the caller stores the token that signs what follows.
        AnswerIfAny(callBack, success, message, reply);
        if (success) {
            UploadLogExtraInfo();
        }
        CommonUtil::InitLogHeartBeat();
    };
    SDKCore::NYXAccountRequest(GateWay, "/authorize/character", HttpMethod::Post, std::move(param), std::move(onReply));
}

void SDKGateway::SwitchCharacter(const std::string& serverId, const std::string& characterId,
                                 GatewayCallback callBack) {
    if (!characterId.empty()) {
        CharacterAuthorize(characterId, "auth,pay,message", std::move(callBack));
    } else if (!serverId.empty()) {
        CharacterCreate(SDKContext::Instance().AccountId(), serverId, std::move(callBack));
    } else {
        AnswerIfAny(callBack, false, "serverId and characterId cannot both be empty and must have a value", "");
    }
}

void SDKGateway::CharacterCreate(const std::string& accountID, const std::string& serverID, GatewayCallback callBack,
                                 const std::string& metaInfo) {
    NYX_LOG("Gateway CharacterCreate.");
    Base::ValueMap param{{"account_id", accountID}, {"server_id", serverID}};
    if (!metaInfo.empty()) {
        param.Set("meta_info", metaInfo);
    }
    SDKCore::NYXAccountRequest(GateWay, "/character/create", HttpMethod::Post, std::move(param), std::move(callBack));
}

void SDKGateway::CharacterList(const std::string& accountID, GatewayCallback callBack, const std::string& accountName) {
    NYX_LOG("Gateway CharacterList.");
    UploadLogUtil::Instance().UploadKeyLogs(UploadLogUtil::SdkCharacterList, "accountId:" + accountID, accountName);
    const auto account = AccountField(accountID, accountName);
    if (!account) {
        return AnswerIfAny(callBack, false, NoAccountMessage, std::nullopt);
    }
    auto onReply = [callBack = std::move(callBack)](bool success, const std::string& message, const Content& reply) {
        AnswerIfAny(callBack, success, message, reply);
        UploadLogUtil::Instance().UploadKeyLogs(UploadLogUtil::SdkCharacterListCallback,
                                                success ? "success" : "fail:" + reply.value_or(""));
    };
    SDKCore::NYXAccountRequest(GateWay, "/characters", HttpMethod::Post, {{account->first, account->second}},
                               std::move(onReply));
}

void SDKGateway::CharacterQueryOrCreate(GatewayCallback callback, const Base::ValueMap& clientInfo) {
    NYX_LOG("Gateway CharacterQueryOrCreate.");
    Base::ValueMap param = clientInfo;
    param.Remove("client_id");
    SDKCore::NYXAccountRequest(GateWay, "/characters/query/or/create", HttpMethod::Get, std::move(param),
                               std::move(callback));
}

void SDKGateway::BindCharacterList(const std::string& accountID, const std::string& accesstoken,
                                   GatewayCallback callBack, const std::string& accountName) {
    NYX_LOG("Gateway BindCharacterList.");
    const auto account = AccountField(accountID, accountName);
    if (!account) {
        return AnswerIfAny(callBack, false, NoAccountMessage, std::nullopt);
    }
    SDKCore::Post(GatewayUrl("/characters"), GateWay, TextMap{{"access_token", accesstoken}, *account},
                  std::move(callBack));
}

void SDKGateway::SubmitCharacterInfo(SubmitCharacterType type, const SDKCharacterInfo& characterInfo) {
    NyxSdk::SubmitRoleInfo(static_cast<int>(type), characterInfo.CharacterId, characterInfo.NickName,
                           characterInfo.CharacterLevel, characterInfo.CharacterCreateTime, characterInfo.ServerId,
                           characterInfo.ZoneName);
}

void SDKGateway::SendHeartBeatLog(const std::string& countryCode) {
    SDKCore::NYXCharacterRequest(GateWay, "/character/heartbeat", HttpMethod::Post, {{"locale_country", countryCode}},
                                 std::bind_front(OnHeartBeatReply, countryCode));
}

void SDKGateway::GetEntrance(GatewayCallback callBack, const std::string& udid) {
    NYX_LOG("GetEntrance enter, udid = " + udid);
    GetAsClient("Entrance", "/entrance", "&bundle_id=" + CommonUtil::GetBundleId(),
                Base::IsBlank(udid) ? TextMap() : TextMap{{"udid", udid}},
                [callBack = std::move(callBack)](bool success, const std::string& message, const Content& reply) {
                    NYX_LOG("GetEntrance finish,success is {0},message is {1}", success, message);
                    AnswerIfAny(callBack, success, message, reply);
                });
}

void SDKGateway::GetClientConfig(const std::string& udid, GatewayCallback callback) {
    GetAsClient("ClientConfig", "/client/config", "&udid=" + udid, {}, std::move(callback));
}

void SDKGateway::UploadLogInfo(const std::string& action, const std::string& code, const std::string& msg,
                               const std::string& platform, const std::string& commonParam, GatewayCallback callback) {
    CollectorRequests::UploadLogInfo(action, code, msg, platform, commonParam, std::move(callback));
}

void SDKGateway::UploadBatchLog(const std::vector<TextMap>& paramDictList, GatewayCallback callback) {
    CollectorRequests::UploadBatchLog(paramDictList, std::move(callback));
}

} // namespace NYX
