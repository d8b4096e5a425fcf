// What the account engine's files share: the collector's two kinds of record, answering a callback that may be empty,
// and platform names. Every record and log line passes through MaskSecrets on its way out.
#pragma once

#include "base/reflect/Type.h"
#include "base/text/Strings.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/records/AuthV3CallbackCode.h"
#include "sdk/core/records/Platform.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/core/util/ReflectionUtils.h"

#include <string>

namespace NYX::Auth {

[[nodiscard]] inline std::string Name(Login::Platform platform) {
    return Reflect::EnumName(platform);
}

inline void KeyStep(const std::string& action, const std::string& message, const std::string& platform = {}) {
    UploadLogUtil::Instance().UploadKeyLogs(action, message, platform);
}

inline void Record(const std::string& action, const std::string& code, const std::string& message,
                   const std::string& platform = {}) {
    UploadLogUtil::Instance().UploadCallback(action, code, message, platform);
}

inline void Answer(const AuthCallBack& callBack, AuthV3CallbackCode code, const std::string& message,
                   const Base::Value& data = {}) {
    AnswerIfAny(callBack, code, message, data);
}

inline void Answer(const AuthLoginCallBack& callBack, bool success, const std::string& message,
                   const Base::Value& data = {}) {
    AnswerIfAny(callBack, success, message, data);
}

/// Whether a failure is that of an answer dropped because its session went meanwhile: nothing falls back on it to log
/// in again, as that would bring a gone session back behind the game's back.
[[nodiscard]] inline bool SessionWentMeanwhile(std::string_view message) {
    return message == SessionTicket::GoneMessage;
}

/// `answer`, bound to the session of `ticket`, the one in force now, or a shared one that its holder may renew
/// (WhileSessionLasts): after that session has gone, `callBack` hears a failure instead, once.
template <class Handler, class Ticket = SessionTicket>
[[nodiscard]] auto InSession(std::string_view what, AuthCallBack callBack, Handler answer,
                             Ticket ticket = SessionTicket::Current()) {
    return WhileSessionLasts(
        what, std::move(answer),
        [callBack = std::move(callBack)] {
            Answer(callBack, AuthV3CallbackCode::AUTH_UNKNOWN_ERROR, SessionTicket::GoneMessage);
        },
        std::move(ticket));
}

template <class Handler, class Ticket = SessionTicket>
[[nodiscard]] auto InSession(std::string_view what, AuthLoginCallBack callBack, Handler answer,
                             Ticket ticket = SessionTicket::Current()) {
    return WhileSessionLasts(
        what, std::move(answer),
        [callBack = std::move(callBack)] { Answer(callBack, false, SessionTicket::GoneMessage); }, std::move(ticket));
}

/// Whether a code login keeps the password of an earlier login, asked by the channel's reflected name so that the
/// account engine names no channel; false for a build without it.
[[nodiscard]] inline bool SavedByChannel(const char* proxyClass, const char* operation) {
    const Base::Value saved = ReflectionUtils::Instance().ExecuteReflection(Base::AnyObject(), proxyClass, operation);
    return saved.IsBool() && saved.AsBool();
}

/// A request form as JSON, for log lines; MaskSecrets hides its credentials.
[[nodiscard]] inline std::string FormText(const TextMap& form) {
    Base::ValueMap fields;
    for (const auto& [key, value] : form) {
        fields.Set(key, value);
    }
    return PlainJSON::Serialize(Base::Value(std::move(fields)));
}

/// A reply member as text: empty for null, JSON for an object or a list, so that no kind of value can throw.
[[nodiscard]] inline std::string TextOf(const Base::Value& value) {
    if (value.IsMap() || value.IsList()) {
        return PlainJSON::Serialize(value);
    }
    return Convert::ToText(value).value_or("");
}

/// What a channel proxy reported by reflection; Unknown when it could not be asked.
[[nodiscard]] inline Login::Platform ReportedPlatform(const Base::Value& reported) {
    return reported.IsInt() ? static_cast<Login::Platform>(reported.AsInt()) : Login::Platform::Unknown;
}

} // namespace NYX::Auth
