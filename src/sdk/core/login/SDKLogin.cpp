#include "sdk/core/login/SDKLogin.h"

#include "sdk/core/GlobalUtil.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX {
namespace {

using Login::Platform;
using Login::Proxy;
using Login::ResultCode;

constexpr const char* LongPrefix = "SDKLogin third sdk platform";
constexpr const char* ShortPrefix = "SDKLogin Platform";

/// How one operation shows in the log and at the collector.
struct Operation {
    const char* Name;
    const char* StartPrefix;
    /// Empty for one that is not reported.
    std::string_view Action;
    const char* Prefix = LongPrefix;
    /// Errors that are part of normal life, and so are not reported.
    bool (*IsExpected)(Platform, const std::string& message) = nullptr;
};

bool IsExpectedRefreshError(Platform platform, const std::string& message) {
    return platform == Platform::GooglePlusV3 ||
           (platform == Platform::Anonymous && message == GlobalUtil::sAnonymousNotMatched);
}

void ReportError(const Operation& operation, Platform platform, const std::string& message) {
    if (!operation.Action.empty()) {
        UploadLogUtil::Instance().UploadCallback(std::string(operation.Action), Base::ToText(ResultCode::Error),
                                                 message, Base::ToText(platform));
    }
}

void Forward(const Operation& operation, Platform platform, Login::LoginCallBack cb,
             const std::function<void(Proxy&, Login::LoginCallBack)>& call) {
    NYX_LOG("{0}:{1} {2}", operation.StartPrefix, platform, operation.Name);
    const std::shared_ptr<Proxy> proxy = Proxy::P(platform);
    if (!proxy) {
        const std::string message =
            Base::Format("{0}:{1} {2} error:method does not exist", operation.Prefix, platform, operation.Name);
        NYX_LOG(message);
        if (cb) {
            cb(ResultCode::Error, message, "");
        }
        return ReportError(operation, platform, message);
    }
    call(*proxy, [operation, platform, cb = std::move(cb)](ResultCode code, const std::string& message,
                                                           const Base::Value& data) {
        NYX_LOG("{0}:{1} {2} finished, code:{3}, msg:{4}", operation.Prefix, platform, operation.Name, code, message);
        // The caller may start the next operation, for which the proxy drops this closure and what it passed.
        const auto [finished, channel, reason, answer] = std::tuple(operation, platform, message, cb);
        if (answer) {
            answer(code, reason, data);
        }
        if (code == ResultCode::Error && !(finished.IsExpected && finished.IsExpected(channel, reason))) {
            ReportError(finished, channel, reason);
        }
    });
}

} // namespace

void SDKLogin::InitSDK(Platform platform, ExitCallBack cb) {
    constexpr const char* Prefix = "third sdk platform";
    Forward(
        {"InitSDK", Prefix, "", Prefix}, platform,
        [cb = std::move(cb)](ResultCode code, const std::string& message, const Base::Value&) {
            if (cb) {
                cb(code, message);
            }
        },
        [](Proxy& proxy, LoginCallBack done) {
            proxy.InitSDK(
                [done = std::move(done)](ResultCode code, const std::string& message) { done(code, message, {}); });
        });
}

void SDKLogin::Init(Platform platform, LoginCallBack cb, const std::string& arg0, const std::string& arg1) {
    Forward({"init", LongPrefix, UploadLogUtil::CN_CHANNEL_LOGIN_INIT}, platform, std::move(cb),
            [&](Proxy& proxy, LoginCallBack done) { proxy.Init(std::move(done), arg0, arg1, false); });
}

void SDKLogin::Login(Platform platform, LoginCallBack cb, bool force, const std::string& pers) {
    Forward({"Login", ShortPrefix, UploadLogUtil::CN_CHANNEL_LOGIN}, platform, std::move(cb),
            [&](Proxy& proxy, LoginCallBack done) { proxy.Login(std::move(done), force, pers); });
}

void SDKLogin::Logout(Platform platform, LoginCallBack cb, const Base::Value& /*extension*/) {
    Forward({"Logout", ShortPrefix, UploadLogUtil::CN_CHANNEL_LOGOUT}, platform, std::move(cb), &Proxy::Logout);
}

void SDKLogin::RefreshAccessToken(Platform platform, LoginCallBack cb, bool force, const Base::Value& /*extension*/) {
    Forward(
        {"RefreshAccessToken", LongPrefix, UploadLogUtil::CN_CHANNEL_REFRESH_TOKEN, LongPrefix, IsExpectedRefreshError},
        platform, std::move(cb),
        [&](Proxy& proxy, LoginCallBack done) { proxy.RefreshAccessToken(std::move(done), force); });
}

void SDKLogin::GetUserInfoWithThirdChannel(Platform platform, LoginCallBack cb, const Base::Value& extension) {
    Forward({"GetUserInfoWithThirdChannel", ShortPrefix, UploadLogUtil::CN_CHANNEL_GET_USER_INFO}, platform,
            std::move(cb),
            [&](Proxy& proxy, LoginCallBack done) { proxy.GetUserInfoWithThirdChannel(std::move(done), extension); });
}

} // namespace NYX
