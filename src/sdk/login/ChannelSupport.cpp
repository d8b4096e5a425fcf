/*
 * Carries login outcomes back to callers and prepares the settings, JSON values and addresses that
 * channels work with. Answer calls back at once on the calling thread, while Post queues the call
 * for the main thread. GoneSinceAsked builds on Answer to end a login whose session has passed.
 */
#include "sdk/login/ChannelSupport.h"

#include "base/Immortal.h"
#include "base/text/Strings.h"
#include "platform/engine/Guarded.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/util/TextCodecs.h"

namespace NYX::Login::Support {

void Detail::Retire(std::shared_ptr<Proxy> channel) {
    // The list only grows here. The events are dropped first because the move empties the pointer
    // that identifies the channel.
    static Base::Immortal<Engine::Guarded<std::vector<std::shared_ptr<Proxy>>>> s_Retired;
    SDKContext::Instance().UnregisterEvent(channel.get());
    s_Retired->Edit([&](auto& retired) { retired.push_back(std::move(channel)); });
}

void Answer(const LoginCallBack& cb, ResultCode code, const std::string& msg, const Base::Value& data) {
    AnswerIfAny(cb, code, msg, data);
}

void Post(LoginCallBack cb, ResultCode code, std::string msg, Base::Value data) {
    if (cb) {
        // The lambda owns the callback, message and data, since Post has returned by the time it
        // runs.
        NyxThreadMgr::RunInMainThread(
            [cb = std::move(cb), code, msg = std::move(msg), data = std::move(data)] { cb(code, msg, data); });
    }
}

bool GoneSinceAsked(const SessionTicket& asked, std::string_view what, const LoginCallBack& cb) {
    if (!asked.Drops(what)) {
        return false;
    }
    // True means that the callback has been answered, so the caller must stop without answering
    // again.
    Answer(cb, ResultCode::Error, SessionTicket::GoneMessage, {});
    return true;
}

std::shared_ptr<SDKAuthInitparameter> Settings(Platform platform) {
    if (auto param = SDKAuthImplement::Instance().GetPlatformInitParameter(platform)) {
        return param;
    }
    // This fallback record is new on each call, so changes to it are not seen by later callers.
    return std::make_shared<SDKAuthInitparameter>(SDKAuthInitparameter{.Platform = platform});
}

std::string JsonText(std::string_view json, std::string_view key) {
    return PlainJSON::SafeGetString(PlainJSON::AsDictionary(PlainJSON::Deserialize(json)), key);
}

std::string WechatRefreshUrl(const std::string& appId, const std::string& refreshToken) {
    // Trailing slashes are trimmed because the path brings its own, which avoids a doubled slash.
    return std::string(Base::TrimEnd(SDKSettings::Current().WechatOAuthUrl, "/")) +
           "/sns/oauth2/refresh_token?appid=" + CommonUtil::UrlEncode(appId) +
           "&grant_type=refresh_token&refresh_token=" + CommonUtil::UrlEncode(refreshToken);
}

WechatTokens ReadWechatTokens(std::string_view json) {
    const Base::Value reply = PlainJSON::Deserialize(json);
    return {.AccessToken = PlainJSON::SafeGetString(reply, "access_token"),
            .RefreshToken = PlainJSON::SafeGetString(reply, "refresh_token"),
            .OpenId = PlainJSON::SafeGetString(reply, "openid")};
}

} // namespace NYX::Login::Support
