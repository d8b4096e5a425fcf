#include "sdk/login/StoredLogin.h"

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

std::string ReadText(std::string_view text, std::string_view key) {
    const Base::Value parsed = PlainJSON::Deserialize(text);
    const Base::ValueMap* object = PlainJSON::AsDictionary(parsed);
    const Base::Value* entry = object ? object->Find(key) : nullptr;
    return entry && !entry->IsNull() ? PlainJSON::SafeGetString(object, key) : std::string();
}

void Forget(std::string_view idKey, std::string_view secretKey) {
    StoreId(idKey, "");
    StoreSecret(secretKey, "");
}

void Refuse(const LoginCallBack& cb, const std::string& message, const std::string& logLine) {
    Answer(cb, ResultCode::Error, message);
    NYX_LOG(logLine);
}

Base::Value UserInfoValue(const std::optional<SDKAuthChannelUserInfo>& user) {
    return user ? Base::Value(std::make_shared<SDKAuthChannelUserInfo>(*user)) : Base::Value();
}

} // namespace NYX::Login::Stored
