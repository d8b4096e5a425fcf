#include "sdk/login/GooglePlayGamesLogin.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/Codes.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Support::Answer;
using Login::Support::Post;

} // namespace

void GooglePlayGamesLogin::BootstrapInit() {
    Login::Support::RegisterOnce<GooglePlayGamesLogin>();
}

std::optional<AndroidGooglePlayGames> GooglePlayGamesLogin::Wrapper() {
    if (!_androidGooglePlayGames) {
        try {
            _androidGooglePlayGames.emplace();
        } catch (const std::exception& error) {
            NYX_LOG("Google play games wrapper is missing. " + Base::Describe(error));
        }
    }
    return _androidGooglePlayGames;
}

void GooglePlayGamesLogin::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("Google play games init.");
    // The wrapper may answer a request twice; the caller hears the first answer only.
    cb = AnswerOnce(std::move(cb));
    const auto wrapper = Wrapper();
    if (!wrapper) {
        return Answer(cb, ResultCode::Error, "Google play games is missing.", "");
    }
    const GooglePlayGamesLoginArgs args(Login::Support::Settings(mode)->Args);
    try {
        wrapper->Init(
            args.Entries(), [cb](bool success, int code, const std::string& message, const std::string& data) {
                Answer(cb, success && code == Codes::CODE_SUCCEED ? ResultCode::OK : ResultCode::Error, message, data);
            });
    } catch (const std::exception& error) {
        Answer(cb, ResultCode::Error, Base::Describe(error), "");
    }
}

void GooglePlayGamesLogin::Login(Login::LoginCallBack cb, bool, const std::string&) {
    NYX_LOG("Google play games login.");
    cb = AnswerOnce(std::move(cb));
    const auto wrapper = Wrapper();
    if (!wrapper) {
        return Answer(cb, ResultCode::Error, "Google play games is missing.", "");
    }
    const auto done = [this, cb](bool success, int code, const std::string& message, const Base::ValueMap& data) {
        NYX_LOG("Finish login google play games.{0} {1} {2}", success, code, message);
        if (success && code == Codes::CODE_SUCCEED) {
            const std::string token = PlainJSON::SafeGetString(data, "token");
            if (Base::IsBlank(token)) {
                NYX_LOG("Fail login google play games while server auth code invalid.");
                return Post(cb, ResultCode::Error, "server auth code invalid.errMsg=" + message, data);
            }
            mUserId = PlainJSON::SafeGetString(data, "id");
            mToken = PlainJSON::Serialize(Base::ValueMap{{"server_auth_code", token}});
            NYX_LOG("Success login google play games, player id {0}.", mUserId.empty() ? "missing" : "present");
            return Post(cb, ResultCode::OK, message, data);
        }
        const std::string failure = Base::Format("success={0} errorCode={1} errMsg={2} ", success, code, message);
        NYX_LOG("Fail login google play games." + failure);
        Post(cb, ResultCode::Error, failure, data);
    };
    try {
        wrapper->Login(done);
    } catch (const std::exception& error) {
        Answer(cb, ResultCode::Error, Base::Describe(error), "");
    }
}

void GooglePlayGamesLogin::Logout(Login::LoginCallBack cb) {
    NYX_LOG("Google play games logout");
    Answer(cb, ResultCode::OK, "", {});
}

void GooglePlayGamesLogin::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    Answer(cb, ResultCode::Error, "Not support refresh token.GooglePlayGamesLogin", "");
}

} // namespace NYX
