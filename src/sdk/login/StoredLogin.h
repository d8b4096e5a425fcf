#pragma once

#include "sdk/account/AccountRecords.h"
#include "sdk/login/ChannelSupport.h"
#include "sdk/login/Proxy.h"
#include "sdk/login/ResultCode.h"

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
/// The entry under `key` of the JSON object in `text`, as text; empty when the text is no object or lacks the entry.
[[nodiscard]] std::string ReadText(std::string_view text, std::string_view key);

/// Writes empty text under both keys, as a logout does.
void Forget(std::string_view idKey, std::string_view secretKey);

/// Calls the callback unless it is empty.
using Support::Answer;
/// Answers Error with empty text, then logs the line.
void Refuse(const LoginCallBack& cb, const std::string& message, const std::string& logLine);
/// A copy of the user for callback data; null for none.
[[nodiscard]] Base::Value UserInfoValue(const std::optional<SDKAuthChannelUserInfo>& user);

/// Registers the channel's one instance, the first time only.
using Support::RegisterOnce;

} // namespace NYX::Login::Stored
