#pragma once

#include "base/Value.h"
#include "base/async/Task.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/session/AccountLoginModel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NYX {

/// How an account operation ended. From 5000 up they are the account service's "error_code" values, passed on as they
/// came; two pairs share a value. The names are sent to the collector and some are misspelt on purpose: game code
/// compiled against them.
enum class AuthV3CallbackCode : int32_t {
    AUTH_SUCCESS = 0,
    AUTH_UNKNOWN_ERROR = 1,
    AUTH_MISSING_PARAMTERS = 2,
    AUTH_EMPTY_CHARACTER = 3,
    AUTH_HAS_CHARACTER = 4,
    AUTH_USER_CANCEL = 5,
    AUTH_SET_CHARACTER_SUCCESS = 6,
    AUTH_SET_CHARACTER_ERROR = 7,
    AUTH_THIRD_CHANNEL_LOGIN_ERROR = 8,
    AUTH_CERTIFICATION_CHANGE_LOGIN_TYPE = 9,
    AUTH_BIND_ACCOUNT_THIRD_CHANNEL_INIT_ERROR = 100,
    AUTH_BIND_ACCOUNT_THIRD_CHANNEL_LOGIN_ERROR = 101,
    AUTH_BIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_PARAMETER_ERROR = 102,
    AUTH_BIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_ERROR = 103,
    AUTHBIND_ACCOUNT_THIRD_CHANNEL_AUTHORIZE_JSON_ERROR = 104,
    AUTHBIND_ACCOUNT_THIRD_CHANNEL_JWT_ERROR = 105,
    AUTH_BIND_ACCOUNT_THIRD_CHANNEL_GET_CHARACTER_LIST_ERROR = 106,
    AUTH_BIND_ACCOUNT_THIRD_CHANNEL_HAS_CHARACTERS = 107,
    AUTH_BIND_ACCOUNT_THIRD_CHANNEL_BIND_ERROR = 108,
    AUTH_PHONE_LOGIN_PASSWORD_INVALID = 109,
    AUTH_MAILBOX_LOGIN_PASSWORD_INVALID = 110,
    AUTH_PHONE_LOGIN_NONE_CACHED_ERROR = 111,
    AUTH_MAILBOX_LOGIN_NONE_CACHED_ERROR = 112,
    AUTH_ONE_CLICK_LOGIN_PASSWORD_INVALID = 113,
    AUTH_ACCOUNT_UNBOUND_PHONE = 114,
    AUTH_AGE_UNDER_14 = 23102,
    AUTH_DEVICE_BANNED_ERROR = 9006,
    AUTH_ACCOUNT_BANNED_ERROR = 9011,
    AUTH_NOT_SUPPORT_ERROR = 9012,
    AUTH_BIND_ACCOUNT_ALREADY_EXIST_PLATFORM = 5000,
    AUTH_CHARACTER_BANNED_ERROR = 5003,
    AUTH_PHONE_LOGIN_ACCOUNT_NOT_EXIST = 5005,
    AUTH_PHONE_LOGIN_CODE_NOT_MATCH = 5006,
    AUTH_MAILBOX_LOGIN_ACCOUNT_NOT_EXIST = 5005,
    AUTH_MAILBOX_LOGIN_CODE_NOT_MATCH = 5006,
    AUTH_GET_VERIFICATION_CODE_EXCEED_LIMIT = 5020,
    AUTH_REFRESH_TOKEN_REVOKED = 6018,
};

enum class AccountBannedType { AccountBannedTypeNone = -1, AccountBannedTypeTime = 0, AccountBannedTypePermanent = 1 };
/// For game code; nothing in the SDK produces it.
enum class AccountBannedStatus { AccountNormal = 0, AccountBanned = 1, DeviceBanned = 2 };

/// The member's name, as the collector receives it; of a shared value, the first name.
[[nodiscard]] std::string CodeName(AuthV3CallbackCode code);

/// Data is a text, a record or null, as each operation says.
using AuthCallBack = std::function<void(AuthV3CallbackCode code, const std::string& message, const Base::Value& data)>;
using AuthLoginCallBack = std::function<void(bool success, const std::string& message, const Base::Value& data)>;
using AuthBindCallBack = std::function<void(bool success, const std::string& message, const Base::Value& data)>;
using EmulatorWhitelistCallBack =
    std::function<void(AuthV3CallbackCode code, const std::string& message, const EmulatorWhitelistCheckResult& data)>;

/// What game code implements to log in and pick a character in one call.
class IAuthCallBack {
public:
    virtual ~IAuthCallBack() = default;
    /// The id of the character to use; nothing or a blank id takes the first.
    [[nodiscard]] virtual Base::Task<std::optional<std::string>>
    FilterCharacter(std::vector<CharacterStruct> characters) = 0;
    virtual void OnSuccess(const std::string& data) = 0;
    virtual void OnCancel() = 0;
    virtual void OnFail(AuthV3CallbackCode code, const std::string& message) = 0;
};

/// What game code implements to hear of an account login as a record.
class IAuthLoginCallback {
public:
    virtual ~IAuthLoginCallback() = default;
    virtual void OnSuccess(const Model::AccountLoginModel& model) = 0;
    virtual void OnFail(AuthV3CallbackCode code, const std::string& message) = 0;
};

/// The text of callback data: a text as it is, nothing as empty, anything else as JSON.
[[nodiscard]] std::string DataText(const Base::Value& data);

} // namespace NYX
