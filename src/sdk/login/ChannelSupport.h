// What the login channels share: answering, once, on the main thread, and reading their settings.
#pragma once

#include "sdk/core/AnswerOnce.h"
#include "sdk/core/login/Proxy.h"
#include "sdk/core/records/AccountRecords.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/session/SessionTicket.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace NYX::Login::Support {

/// Nothing for an empty callback.
void Answer(const LoginCallBack& cb, ResultCode code, const std::string& msg, const Base::Value& data = "");
/// Answers on the main thread, from any thread.
void Post(LoginCallBack cb, ResultCode code, std::string msg, Base::Value data = "");

/// What a channel gives at the end of a login (a verified number, a password, tokens) is remembered for the next start,
/// so it belongs to the session in force when the login was asked, not to the one in force when the player's sheet or
/// app answered: the ticket is taken when the login is asked and carried to every step after it.
/// `answer`, bound to the session of `asked` (WhileSessionLasts): called after that session has gone, `cb` hears Error
/// with SessionTicket::GoneMessage instead, and nothing is remembered.
template <class Handler>
[[nodiscard]] auto InSession(std::string_view what, LoginCallBack cb, Handler answer, SessionTicket asked) {
    return WhileSessionLasts(
        what, std::move(answer),
        [cb = std::move(cb)] { Answer(cb, ResultCode::Error, SessionTicket::GoneMessage, {}); }, std::move(asked));
}
/// Whether the session that a login was asked for has gone since; then `cb` hears as above. For a step that the
/// player's answer starts (a code sent, a choice made on a sheet), before it sends anything.
[[nodiscard]] bool GoneSinceAsked(const SessionTicket& asked, std::string_view what, const LoginCallBack& cb);

/// The platform's settings from the account engine's last initialisation; an empty record when it has none, so that
/// the channel reports what is missing.
[[nodiscard]] std::shared_ptr<SDKAuthInitparameter> Settings(Platform platform);

/// The text under the key of a JSON text that holds an object; empty when the text is no object or the member is
/// missing or null.
[[nodiscard]] std::string JsonText(std::string_view json, std::string_view key);

/// The WeChat OAuth service's renewal address (the setting WechatOAuthUrl) for the app and refresh token, each value
/// encoded for the query.
[[nodiscard]] std::string WechatRefreshUrl(const std::string& appId, const std::string& refreshToken);

/// The tokens of a WeChat OAuth answer, each empty when missing.
struct WechatTokens {
    std::string AccessToken;
    std::string RefreshToken;
    std::string OpenId;
};
/// From the JSON object text of an OAuth answer: the renewal's reply, or the "ext_info" of the account service's trade
/// of a code.
[[nodiscard]] WechatTokens ReadWechatTokens(std::string_view json);
/// WeChat's tokens and ids are never shorter than two characters: a shorter value is none.
[[nodiscard]] inline bool IsWechatValue(std::string_view value) noexcept {
    return value.size() >= 2;
}

namespace Detail {
/// Keeps a channel that a fresh run replaced alive, since its own callbacks may still reach it, and takes it off the
/// SDK's events, which it no longer serves.
void Retire(std::shared_ptr<Proxy> channel);

/// A run's one instance of a login channel, registered as it is made.
template <class T>
struct Registration {
    std::shared_ptr<T> Channel = std::make_shared<T>();

    Registration() { Proxy::Register(Channel); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { Retire(std::move(Channel)); }
};
} // namespace Detail

/// Registers the one instance of a login channel, the first time in a run only, so that a second start of the SDK
/// finds it there. A fresh run (ForgetRun) makes the channel and the registry afresh.
template <class T>
void RegisterOnce() {
    static RunState<Detail::Registration<T>> s_Registration;
    (void)*s_Registration;
}

/// The callback of one pending login operation, which the operation's next call takes over. Main thread.
using Pending = PendingAnswer<LoginCallBack>;

} // namespace NYX::Login::Support
