#pragma once

#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/records/ResultCode.h"
#include "sdk/login/ChannelSupport.h"

#include <optional>
#include <string>
#include <string_view>

namespace NYX::Login::Stored {

// The channels that keep a login on the device hold its id in the engine's preferences and its credential in protected
// storage, under one key name each. Every write is saved at once.

/// Empty when the key holds nothing.
[[nodiscard]] std::string LoadId(std::string_view key);
/// Empty when the key holds nothing or protected storage cannot be read; the failure is logged.
[[nodiscard]] std::string LoadSecret(std::string_view key);
void StoreId(std::string_view key, std::string_view id);
/// A failure of protected storage is logged and leaves the entry as it was.
void StoreSecret(std::string_view key, std::string_view secret);

/// The JSON text of a one-entry object, {"name": value}: the form in which these channels hand over a credential.
[[nodiscard]] std::string TokenText(std::string_view name, std::string_view value);
using Support::JsonText;

/// Writes empty text under both keys, as a logout does.
void Forget(std::string_view idKey, std::string_view secretKey);

/// Where a channel that logs in through a platform of the player's choice keeps that login: the platform's name and the
/// user's id as ids, the platform's token as a secret.
struct LastLogin {
    std::string_view PlatformKey;
    std::string_view UserKey;
    std::string_view TokenKey;

    struct Values {
        std::string Platform;
        std::string User;
        std::string Token;
    };

    [[nodiscard]] Values Load() const;
    void Store(std::string_view platform, std::string_view user, std::string_view token) const;
    /// Deletes all three entries, as a logout does.
    void Erase() const;
};

/// The account service's proof of a phone number, for a texted code or an operator's one-click token: the number's
/// hash, which stands for the number from then on, and the verification token for the authorisation that follows.
struct VerifiedNumber {
    std::string Hash;
    /// The verification token as TokenText, the form the authorisation takes.
    std::string Credential;
};
/// Nothing unless the reply's JSON object holds both, not blank.
[[nodiscard]] std::optional<VerifiedNumber> ReadVerifiedNumber(std::string_view reply);

using Support::Answer;
/// Answers Error with empty text, then logs the line.
void Refuse(const LoginCallBack& cb, const std::string& message, const std::string& logLine);
/// A copy of the user for callback data; null for none.
[[nodiscard]] Base::Value UserInfoValue(const std::optional<SDKAuthChannelUserInfo>& user);

using Support::RegisterOnce;

} // namespace NYX::Login::Stored
