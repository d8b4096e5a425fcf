#pragma once

#include "base/Value.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/records/Platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace NYX {

/// What the account service answered to the current login. Reading a reply never throws: a failure is logged and leaves
/// the members that were read before it.
struct SDKAuthResultInfo {
    std::string jwt;
    std::string account_id_str;
    int64_t account_id = 0;
    std::string account_name;
    /// Nothing when the reply holds something other than a list.
    std::optional<Base::ValueList> allowed_scopes{std::in_place};
    std::optional<Base::ValueList> opened_services{std::in_place};
    int64_t expire_at = 0;
    std::string ext_info;
    bool IsBindPhone = false;
    bool is_cn_player = false;

    // Minor protection.
    int32_t anti_status = -1;
    int32_t anti_fail_count = 0;
    bool anti_is_adult = false;
    int64_t anti_play_left_seconds = 0;
    int64_t anti_play_end_at = 0;
    std::string anti_session_id;
    bool anti_is_holiday = false;
    int32_t anti_status_latest = -1;
    bool isPlayAllowTime = false;

    /// Also stores the refresh token, narrows the open services, sets the server clock and notes the channel's user.
    void SetAuth2Info(Login::Platform platform, std::string_view content);
    void SetAuth2Info(Login::Platform platform, const Base::ValueMap* dict);
    /// True when every minor-protection member was read.
    bool SetRealNameInfo(std::string_view content);

    [[nodiscard]] AntiAddictionInfo GetAntiAddictionInfo() const;
    /// Nothing unless this is a phone account.
    [[nodiscard]] std::optional<std::string> GetAccountPhoneNumber() const;
    [[nodiscard]] std::string ToString() const;
};

/// The account that an authorisation reply names: its "account_id_str", else its "account_id" (a reply may name its
/// account only by number); trimmed, and empty when it names neither or is no reply at all.
[[nodiscard]] std::string NamedAccount(const Base::ValueMap* reply);
/// Whether `after` is another account than `before`: both known, and different. Ids compare trimmed, ignoring case.
/// A session of no known account, or a reply that names none, changes no account.
[[nodiscard]] bool AnotherAccount(std::string_view before, std::string_view after);

/// What the gateway answered when it authorised the current character.
struct SDKGateWayResultInfo {
    std::string character_jwt_token;
    std::string character_id_token;
    std::string account_id;
    std::string data;
    int64_t expire_at = 0;
    int64_t device_token_duration = -1;

    /// Also makes the token the one that signs character requests. Never throws.
    void SetGateway2Info(std::string_view content);
    void SetGateway2Info(const Base::ValueMap* dict);
    [[nodiscard]] std::string ToString() const;
};

/// The character that the game logged in with.
struct SDKCharacterInfo {
    std::string CharacterId;
    std::string ServerId;
    std::string AllianceId;
    std::string AllianceName;
    std::string JWTToken;
    std::string NickName;
    std::string IconUrl;
    std::string IconFrame;
    std::string ZoneName;
    int64_t CharacterLevel = 1;
    int64_t CharacterCreateTime = 0;

    [[nodiscard]] std::string ToString() const;
};

/// The services that the server has opened for the account.
struct SDKServiceStatus {
    bool AuthServiceOpened = true;
    bool PayServiceOpened = true;
    bool MessageServiceOpened = true;
    bool ChatServiceOpened = true;
    bool MailServiceOpened = true;
    bool TranslateServiceOpened = true;
    bool FileServerServiceOpened = true;

    /// Closes each service whose word occurs nowhere in the list, so "pay2" keeps payments open. It opens none.
    void SetSDKServiceStatus(const Base::ValueList& openedServices);
};

} // namespace NYX
