#include "sdk/login/StoredLogin.h"

#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX::Login::Stored {

std::string LoadId(std::string_view key) {
    return Engine::Preferences::GetString(key);
}

std::string LoadSecret(std::string_view key) {
    std::string secret;
    Engine::LogExceptions([&] { secret = Engine::ProtectedStorage::GetString(key).value_or(""); });
    return secret;
}

void StoreId(std::string_view key, std::string_view id) {
    Engine::Preferences::SetString(key, id);
    Engine::Preferences::Save();
}

void StoreSecret(std::string_view key, std::string_view secret) {
    Engine::LogExceptions([&] {
        Engine::ProtectedStorage::SetString(key, secret);
        Engine::ProtectedStorage::Save();
    });
}

std::string TokenText(std::string_view name, std::string_view value) {
    return PlainJSON::Serialize(Base::Value(Base::ValueMap{{std::string(name), std::string(value)}}));
}

void Forget(std::string_view idKey, std::string_view secretKey) {
    StoreId(idKey, "");
    StoreSecret(secretKey, "");
}

LastLogin::Values LastLogin::Load() const {
    return {.Platform = LoadId(PlatformKey), .User = LoadId(UserKey), .Token = LoadSecret(TokenKey)};
}

void LastLogin::Store(std::string_view platform, std::string_view user, std::string_view token) const {
    StoreId(PlatformKey, platform);
    StoreId(UserKey, user);
    StoreSecret(TokenKey, token);
}

void LastLogin::Erase() const {
    Engine::Preferences::DeleteKey(PlatformKey);
    Engine::Preferences::DeleteKey(UserKey);
    Engine::LogExceptions([this] {
        Engine::ProtectedStorage::DeleteKey(TokenKey);
        Engine::ProtectedStorage::Save();
    });
    Engine::Preferences::Save();
}

std::optional<VerifiedNumber> ReadVerifiedNumber(std::string_view reply) {
    const Base::Value parsed = PlainJSON::Deserialize(reply);
    std::string hash = PlainJSON::SafeGetString(parsed, "phone_number_hash");
    const std::string token = PlainJSON::SafeGetString(parsed, "verification_token");
    if (Base::IsBlank(hash) || Base::IsBlank(token)) {
        return std::nullopt;
    }
    return VerifiedNumber{.Hash = std::move(hash), .Credential = TokenText("verification_token", token)};
}

void Refuse(const LoginCallBack& cb, const std::string& message, const std::string& logLine) {
    Answer(cb, ResultCode::Error, message);
    NYX_LOG(logLine);
}

Base::Value UserInfoValue(const std::optional<SDKAuthChannelUserInfo>& user) {
    return user ? Base::Value(std::make_shared<SDKAuthChannelUserInfo>(*user)) : Base::Value();
}

} // namespace NYX::Login::Stored
