#include "sdk/core/records/AccountRecords.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/records/PlatformName.h"

namespace NYX {
namespace {

template <class Number>
Number ParsedMember(const Base::ValueMap& dict, std::string_view key, Number absent) {
    return dict.Contains(key) ? Base::Parse<Number>(PlainJSON::SafeGetString(dict, key)) : absent;
}

std::string RequiredText(const Base::ValueMap& dict, std::string_view key) {
    const Base::Value* value = dict.Find(key);
    if (!value || value->IsNull()) {
        throw Base::KeyNotFoundException(Base::Format("The member '{0}' is missing or null.", key));
    }
    return Base::ToText(*value);
}

} // namespace

std::optional<std::string> PhoneNumberOfAccount(std::string_view accountName) {
    constexpr std::string_view Prefix = "phone:";
    return accountName.starts_with(Prefix) ? std::optional(Base::Replace(accountName, Prefix, "")) : std::nullopt;
}

void AuthAccountInfo::SetAuthAccountInfo(std::string_view content) {
    if (Base::IsBlank(content)) {
        NYX_LOG("Auth content is null while set auth account info.");
        return;
    }
    try {
        const Base::Value reply = PlainJSON::Deserialize(content);
        SetAuth2Info(reply.IsNull() ? nullptr : &reply.AsMap());
    } catch (const std::exception& error) {
        const std::string message = "Exception set auth account info." + Base::Describe(error);
        NYX_ERROR(message);
        UploadLogUtil::Instance().UploadKeyLogs(UploadLogUtil::SdkSetAuthAccountInfo, message, {},
                                                std::string(content));
    }
}

void AuthAccountInfo::SetAuth2Info(const Base::ValueMap* dict) {
    if (!dict) {
        NYX_LOG("SetAuth2Info is null");
        return;
    }
    const auto text = [&](std::string_view key) { return PlainJSON::SafeGetString(dict, key); };
    jwt = text("jwt");
    account_id_str = text("account_id_str");
    account_name = text("account_name");
    account_email = text("account_email");
    acc_create_at = text("acc_create_at");
    phone_password = text("phone_password");
    ext_info = text("ext_info");
    try {
        Convert::ReadIfPresent(*dict, "is_bind_phone_number", IsBindPhone);
        Convert::ReadIfPresent(*dict, "account_id", account_id);
        Convert::ReadIfPresent(*dict, "allowed_scopes", allowed_scopes);
        Convert::ReadIfPresent(*dict, "expire_at", expire_at);
        forbid_type = text("forbid_type");
        forbid_until = ParsedMember<int64_t>(*dict, "forbid_until", 0);
        error_code = ParsedMember<int32_t>(*dict, "error_code", -1);
        if (dict->Contains("error_msg")) {
            error_msg = text("error_msg");
        }
    } catch (const std::exception& error) {
        NYX_ERROR("Parse auth account info exception {0}", Base::Describe(error));
    }
}

std::optional<std::string> AuthAccountInfo::GetAccountPhoneNumber() const {
    return PhoneNumberOfAccount(account_name);
}

std::string AuthAccountInfo::ToString() const {
    return Base::Format("jwt = {0}\naccount_id_str = {1}\naccount_id = {2}\naccount_name = {3}\nallowed_scopes = {4}\n"
                        "expire_at = {5}\next_info = {6}\n",
                        SecretMask, account_id_str, account_id, account_name, PlainJSON::Serialize(allowed_scopes),
                        expire_at, MaskSecrets(ext_info));
}

bool CharacterStruct::SaveData(const Base::Value& originalData) {
    if (originalData.IsNull() || originalData == Base::Value("")) {
        NYX_LOG("Character originalData is null while save character info.");
        return false;
    }
    if (!originalData.IsMap()) {
        NYX_LOG("originalData to dic is null.");
        return false;
    }
    const auto text = [&](std::string_view key) { return RequiredText(originalData.AsMap(), key); };
    try {
        CharacterId = text("character_id");
        const std::string forbidden = text("forbidden");
        Forbidden = forbidden == "Success" || Base::EqualsIgnoreCase(forbidden, "true");
        Icon = text("icon");
        IconFrame = text("icon_frame");
        LastLogin = text("last_login");
        Level = text("level");
        MetaInfo = text("meta_info");
        NickName = text("nickname");
        Power = text("power");
        ServerId = text("server_id");
        Title = text("title");
        VipLevel = text("vip_level");
        LoginCount = Convert::ToInt32(originalData.AsMap().At("login_count"));
        return true;
    } catch (const std::exception& error) {
        NYX_LOG("Exception save character info: {0}", Base::Describe(error));
        return false;
    }
}

ChannelAccount ChannelAccount::From(const Base::Value& entry) {
    const auto text = [&](std::string_view key) { return PlainJSON::SafeGetString(entry, key); };
    return {.UserType = CommonUtil::GetPlatformFromType(text("user_type")),
            .UserTypeString = text("user_type"),
            .UserName = text("user_name"),
            .LastLogin = text("last_login"),
            .CreateTime = text("create_time")};
}

AccountInfo AccountInfo::From(const Base::Value& reply) {
    const auto text = [&](std::string_view key) { return PlainJSON::SafeGetString(reply["ext_info"], key); };
    AccountInfo info{.IdCard = text("idcard"),
                     .IdName = text("idname"),
                     .Language = text("language"),
                     .Others = text("others"),
                     .PhoneNumber = text("phone_num"),
                     .Region = text("region")};
    if (const Base::Value& accounts = reply["accounts"]; accounts.IsList()) {
        std::ranges::transform(accounts.AsList(), std::back_inserter(info.Accounts), ChannelAccount::From);
    }
    return info;
}

std::string SDKAuthInitparameter::ToString() const {
    return Base::Format("Platform: {1}, ClientInfo: {2}, Account: {3}, Password: {0}, Udid: {4}, AppId: {5}, "
                        "AppKey: {0}, IsoCountryCode: {6}, Permissions: {7}, Phone: {8}, Code: {0}, MailAddress: {9}, "
                        "BoundSns: {10}, RedirectURL: {11}, UniversalLink: {12},RevokeOldRefreshTokens: {13}",
                        SecretMask, Platform, ClientInfo ? MaskSecrets(PlainJSON::Serialize(*ClientInfo)) : "", Account,
                        Udid, AppId, IsoCountryCode, Permissions, Phone, MailAddress, BoundSns, RedirectURL,
                        UniversalLink, RevokeOldRefreshTokens);
}

EmulatorWhitelistCheckResult EmulatorWhitelistCheckResult::From(const Base::Value& reply) {
    EmulatorWhitelistCheckResult result;
    if (!reply["hit_type"].IsNull()) {
        result.HitType = Base::ToText(reply["hit_type"]);
    }
    try {
        result.Hit = Convert::ToBoolean(reply["hit"]);
    } catch (const Base::Exception& error) {
        NYX_LOG("Unreadable emulator whitelist answer: " + error.Message());
    }
    return result;
}

} // namespace NYX
