#pragma once

#include "base/Value.h"
#include "sdk/core/records/Platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NYX {

/// The number in an account name of the form "phone:<number>"; nothing for any other name.
[[nodiscard]] std::optional<std::string> PhoneNumberOfAccount(std::string_view accountName);

/// The account's share of an authorisation reply. Reading never throws: the first value that does not convert is
/// logged, and the members from there on keep what they had.
struct AuthAccountInfo {
    std::string jwt;
    std::string account_id_str;
    int64_t account_id = 0;
    std::string account_name;
    std::string account_email;
    std::string acc_create_at;
    std::string phone_password;
    /// Nothing when the reply holds something other than a list.
    std::optional<Base::ValueList> allowed_scopes{std::in_place};
    int64_t expire_at = 0;
    std::string ext_info;
    std::string forbid_type;
    int64_t forbid_until = 0;
    /// -1 after a reply without one.
    int32_t error_code = 0;
    std::string error_msg;
    bool IsBindPhone = false;

    void SetAuthAccountInfo(std::string_view content);
    void SetAuth2Info(const Base::ValueMap* dict);
    /// Nothing unless this is a phone account.
    [[nodiscard]] std::optional<std::string> GetAccountPhoneNumber() const;
    [[nodiscard]] std::string ToString() const;
};

/// One character of an account, as the gateway lists it. The optional members are the game's to fill.
struct CharacterStruct {
    std::string CharacterId;
    bool Forbidden = false;
    std::string Icon;
    std::string IconFrame;
    std::string LastLogin;
    std::string Level;
    std::string MetaInfo;
    std::string NickName;
    std::string Power;
    std::string ServerId;
    std::optional<std::string> ServerName;
    std::optional<std::string> ServerTime;
    std::string Title;
    std::string VipLevel;
    int32_t LoginCount = 0;
    std::optional<std::string> Balance;
    std::optional<std::string> PartyName;
    std::optional<std::string> RoleCreateTime;

    /// From one element of the gateway's list. False, logged, when a member is missing; drop the record then.
    [[nodiscard]] bool SaveData(const Base::Value& originalData);
    /// The records that SaveData keeps from the reply's "characters", read without a value tree. Nothing when the text
    /// is not a JSON object with a list under "characters"; read it the general way then.
    [[nodiscard]] static std::optional<std::vector<CharacterStruct>> ReadList(std::string_view text);
};

/// One identity that is bound to an account.
struct ChannelAccount {
    Login::Platform UserType = Login::Platform::Unknown;
    /// As the server sent it, also for a platform that this build does not know.
    std::string UserTypeString;
    std::string UserName;
    std::string LastLogin;
    std::string CreateTime;

    [[nodiscard]] static ChannelAccount From(const Base::Value& entry);
};

/// The answer of the full account lookup.
struct AccountInfo {
    std::vector<ChannelAccount> Accounts;
    std::string IdCard;
    std::string IdName;
    std::string Language;
    std::string Others;
    std::string PhoneNumber;
    std::string Region;

    [[nodiscard]] static AccountInfo From(const Base::Value& reply);
};

enum class CertifiedStatus { NotCertified = -1, Certified, Certifying, CertifiedFail };

/// A snapshot of the minor-protection state.
struct AntiAddictionInfo {
    bool IsChinaPlayer = false;
    CertifiedStatus Status = CertifiedStatus::NotCertified;
    bool IsAdult = false;
    int64_t PlayLeftSecond = 0;
    int64_t PlayEndAt = 0;
    std::string SessionId;
    int32_t FailCount = 0;
    bool IsHoliday = false;
    CertifiedStatus StatusLatest = CertifiedStatus::NotCertified;
    bool isPlayAllowTime = false;
};

/// The user whom a login channel reports. It travels in callback data as a shared object.
struct SDKAuthChannelUserInfo {
    /// A Login::Platform.
    int32_t LoginType = 0;
    int64_t LoginTimeStamp = 0;
    std::optional<std::string> Token;
    std::optional<std::string> UserId;
    std::string IdToken;
    std::string ServerAuthCode;
    std::string ExpiresTime;
    std::string RefreshToken;
    std::optional<std::string> AppLinkUrl;
    std::string Email;
    std::string UserName;
    std::string FirstName;
    std::string LastName;
    std::string NickName;
    std::string AvatarURL;
    std::string UserSex;
    std::string UserProfile;
    std::string JsonString;
};

/// The arguments of an initialisation, a login or a binding.
struct SDKAuthInitparameter {
    Login::Platform Platform = Login::Platform::Default;
    /// The query of the character lookup that follows the login.
    std::optional<Base::ValueMap> ClientInfo;
    std::string Account;
    std::optional<std::string> Password;
    std::string Udid;
    std::string AppId;
    std::string AppKey;
    std::string IsoCountryCode;
    std::string Permissions;
    bool InitSuccess = false;
    std::string Phone;
    std::string Code;
    std::string MailAddress;
    std::string BoundSns;
    std::string RedirectURL;
    std::string UniversalLink;
    bool RevokeOldRefreshTokens = false;
    /// Superseded by Args.
    Base::OrderedMap<std::string, std::string> Extras;
    Base::ValueMap Args;

    /// Without the password, the key and the code.
    [[nodiscard]] std::string ToString() const;
};

struct EmulatorWhitelistCheckResult {
    bool Hit = false;
    std::optional<std::string> HitType;

    [[nodiscard]] static EmulatorWhitelistCheckResult From(const Base::Value& reply);
};

} // namespace NYX
