#include "sdk/core/session/SessionRecords.h"

#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/NyxGameTime.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/core/storage/SdkUserTable.h"

namespace NYX {
namespace {

/// Runs `read`, and turns its failure into an engine warning.
template <class F>
void WarnOnFailure(std::string_view prefix, F read) {
    try {
        read();
    } catch (const std::exception& error) {
        Engine::Log::Warning(MaskSecrets(std::string(prefix) + Base::Describe(error)));
    }
}

void ReadMinorProtection(SDKAuthResultInfo& info, const Base::ValueMap& dict) {
    info.anti_status = Convert::ToInt32(dict.At("status"));
    info.anti_is_adult = Convert::ToBoolean(dict.At("is_adult"));
    info.anti_play_left_seconds = Convert::ToInt64(dict.At("play_left_seconds"));
    info.anti_play_end_at = Convert::ToInt64(dict.At("play_end_at"));
    info.anti_fail_count = Convert::ToInt32(dict.At("fail_count"));
    info.anti_is_holiday = Convert::ToBoolean(dict.At("is_holiday"));
    info.anti_status_latest = Convert::ToInt32(dict.At("status_latest"));
    info.isPlayAllowTime = Convert::ToBoolean(dict.At("is_play_allow_time"));
    NyxGameTime::UpdateAntiTime(PlainJSON::SafeGetString(dict, "base_time_unix"));
}

void ReadAccountDetails(SDKAuthResultInfo& info, const Base::ValueMap& dict) {
    Convert::ReadIfPresent(dict, "is_bind_phone_number", info.IsBindPhone);
    Convert::ReadIfPresent(dict, "account_id", info.account_id);
    Convert::ReadIfPresent(dict, "allowed_scopes", info.allowed_scopes);
    Convert::ReadIfPresent(dict, "expire_at", info.expire_at);
    Convert::ReadIfPresent(dict, "is_cn_player", info.is_cn_player);
    if (dict.Contains("session_id")) {
        info.anti_session_id = PlainJSON::SafeGetString(dict, "session_id");
    }
    if (const Base::Value* minorProtection = dict.Find("anti_addiction_info")) {
        ReadMinorProtection(info, minorProtection->AsMap());
    }
    Convert::ReadIfPresent(dict, "opened_services", info.opened_services);
    if (dict.Contains("opened_services") && info.opened_services && !info.opened_services->empty()) {
        SDKContext::Instance().ServiceStatus().SetSDKServiceStatus(*info.opened_services);
    }
    NyxGameTime::UpdateTime(PlainJSON::SafeGetString(dict, "server_time_now_unix"));
}

void NoteChannelUser(Login::Platform platform, Login::ResultCode code, const Base::Value& data) {
    NYX_LOG("GetUserInfoWithThirdChannel...platform: {0}", platform);
    if (code != Login::ResultCode::OK) {
        return;
    }
    auto* user = data.ObjectAs<SDKAuthChannelUserInfo>();
    if (!user) {
        NYX_LOG("GetUserInfoWithThirdChannel...Null SDKAuthChannelUserInfo");
        return;
    }
    user->LoginType = static_cast<int32_t>(platform);
    user->LoginTimeStamp = NyxGameTime::GetUtcTimestamp();
    try {
        SdkUserTable::Ins().UpdateInfo(*user);
    } catch (const std::exception& error) {
        NYX_LOG("GetUserInfoWithThirdChannel...the user table was not updated: {0}", error.what());
    }
}

} // namespace

std::string NamedAccount(const Base::ValueMap* reply) {
    for (const char* key : {"account_id_str", "account_id"}) {
        const Base::Value* named = reply ? reply->Find(key) : nullptr;
        const std::optional<std::string> text =
            named && !named->IsMap() && !named->IsList() ? Convert::ToText(*named) : std::nullopt;
        if (text && !Base::IsBlank(*text)) {
            return std::string(Base::Trim(*text));
        }
    }
    return {};
}

bool AnotherAccount(std::string_view before, std::string_view after) {
    before = Base::Trim(before);
    after = Base::Trim(after);
    return !before.empty() && !after.empty() && !Base::EqualsIgnoreCase(before, after);
}

void SDKAuthResultInfo::SetAuth2Info(Login::Platform platform, std::string_view content) {
    try {
        SetAuth2Info(platform, PlainJSON::AsDictionary(PlainJSON::Deserialize(content)));
    } catch (const std::exception& error) {
        Engine::Log::Warning(MaskSecrets(Base::Format("Exception set auth2 info in sdk manager.user.e={0} platform={1}",
                                                      Base::Describe(error), platform)));
    }
}

void SDKAuthResultInfo::SetAuth2Info(Login::Platform platform, const Base::ValueMap* dict) {
    if (!dict) {
        Engine::Log::Warning("SetAuth2Info is null");
        return;
    }
    jwt = PlainJSON::SafeGetString(dict, "jwt");
    SDKContext::Instance().SetRefreshToken(PlainJSON::SafeGetString(dict, "refresh_token"));
    const std::string before = account_id_str;
    account_id_str = NamedAccount(dict);
    if (AnotherAccount(before, account_id_str)) {
        SessionTicket::SessionReplaced();
    }
    account_name = PlainJSON::SafeGetString(dict, "account_name");
    ext_info = PlainJSON::SafeGetString(dict, "ext_info");
    SessionSnapshot::Publish();
    WarnOnFailure("Parse auth info exception ", [&] { ReadAccountDetails(*this, *dict); });

    if (const auto proxy = Login::Proxy::P(platform)) {
        // The channel may answer late (a request of its own): by then another session may be in force, whose latest
        // sign-in this is not.
        proxy->GetUserInfoWithThirdChannel(
            WhileSessionLasts(
                "The channel's user profile",
                [platform](Login::ResultCode code, const std::string&, const Base::Value& data) {
                    NoteChannelUser(platform, code, data);
                },
                [] {}),
            {});
    }
}

bool SDKAuthResultInfo::SetRealNameInfo(std::string_view content) {
    const Base::Value reply = PlainJSON::Deserialize(content);
    if (!reply.IsMap()) {
        NYX_LOG("SetRealNameInfo error,dict is null");
        return false;
    }
    try {
        ReadMinorProtection(*this, reply.AsMap());
        return true;
    } catch (const std::exception& error) {
        NYX_LOG("SetRealNameInfo error,exception is {0}", error.what());
        return false;
    }
}

AntiAddictionInfo SDKAuthResultInfo::GetAntiAddictionInfo() const {
    return {.IsChinaPlayer = is_cn_player,
            .Status = static_cast<CertifiedStatus>(anti_status),
            .IsAdult = anti_is_adult,
            .PlayLeftSecond = anti_play_left_seconds,
            .PlayEndAt = anti_play_end_at,
            .SessionId = anti_session_id,
            .FailCount = anti_fail_count,
            .IsHoliday = anti_is_holiday,
            .StatusLatest = static_cast<CertifiedStatus>(anti_status_latest),
            .isPlayAllowTime = isPlayAllowTime};
}

std::optional<std::string> SDKAuthResultInfo::GetAccountPhoneNumber() const {
    return PhoneNumberOfAccount(Base::ToLower(Base::Trim(account_name)));
}

std::string SDKAuthResultInfo::ToString() const {
    return Base::Format("jwt = {0}\naccount_id_str = {1}\naccount_id = {2}\naccount_name = {3}\nallowed_scopes = {4}\n"
                        "opened_services = {5}\nexpire_at = {6}\next_info = {7}\n",
                        SecretMask, account_id_str, account_id, account_name, PlainJSON::Serialize(allowed_scopes),
                        PlainJSON::Serialize(opened_services), expire_at, MaskSecrets(ext_info));
}

void SDKGateWayResultInfo::SetGateway2Info(std::string_view content) {
    SetGateway2Info(PlainJSON::AsDictionary(PlainJSON::Deserialize(content)));
}

void SDKGateWayResultInfo::SetGateway2Info(const Base::ValueMap* dict) {
    if (!dict) {
        Engine::Log::Warning("SetGateway2Info is null");
        return;
    }
    character_jwt_token = PlainJSON::GetText(dict, "jwt");
    GlobalUtil::SetCharacterJwtToken(character_jwt_token);
    character_id_token = PlainJSON::GetText(dict, "id_token");
    account_id = PlainJSON::SafeGetString(dict, "account_id");
    SessionSnapshot::Publish();
    if (const Base::Value* duration = dict->Find("device_token_duration"); duration && !duration->IsNull()) {
        WarnOnFailure("Error parse device token duration.",
                      [&] { device_token_duration = Convert::ToInt64(*duration); });
    }
    WarnOnFailure("", [&] { Convert::ReadIfPresent(*dict, "expire_at", expire_at); });
}

std::string SDKGateWayResultInfo::ToString() const {
    return Base::Format(
        "character_jwt_token = {0}\ncharacter_id_token = {0}\naccount_id = {1}\nexpire_at = {2}\ndata = {3}\n",
        SecretMask, account_id, expire_at, data);
}

std::string SDKCharacterInfo::ToString() const {
    return Base::Format("CharacterId = {0}\nServerId = {1}\nAllianceId = {2}\nAllianceName = {3}\nJWTToken = {4}\n"
                        "NickName = {5}\nIconUrl = {6}\nIconFrame = {7}\n",
                        CharacterId, ServerId, AllianceId, AllianceName, SecretMask, NickName, IconUrl, IconFrame);
}

void SDKServiceStatus::SetSDKServiceStatus(const Base::ValueList& openedServices) {
    const std::pair<std::string_view, bool&> services[] = {
        {"auth", AuthServiceOpened},
        {"pay", PayServiceOpened},
        {"message", MessageServiceOpened},
        {"chat", ChatServiceOpened},
        {"mail", MailServiceOpened},
        {"translate", TranslateServiceOpened},
        {"fileserver", FileServerServiceOpened},
    };
    const std::string text = PlainJSON::Serialize(openedServices);
    for (const auto& [word, opened] : services) {
        opened = opened && Base::Contains(text, word);
    }
}

} // namespace NYX
