#include "sdk/login/LineLoginProxy.h"

#include "platform/vendors/Line.h"
#include "platform/vendors/Vendor.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

using Login::ResultCode;
using Login::Support::Answer;
using Login::Support::Post;

constexpr const char* NoChannel = "Line SDK channelID is empty.";
constexpr const char* NoRefresh = "NyxLog...Line...RefreshAccessToken not support";

/// The raw OpenID token, which the SDK may wrap in a JSON object.
std::string RawIdToken(const std::string& idToken) {
    const Base::Value parsed = PlainJSON::Deserialize(idToken);
    return parsed.IsMap() ? PlainJSON::SafeGetString(parsed, "rawString") : idToken;
}

} // namespace

void LineLoginProxy::BootstrapInit() {
    Login::Support::RegisterOnce<LineLoginProxy>();
}

void LineLoginProxy::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("Line Start Init!");
    const auto settings = Login::Support::Settings(mode);
    std::string channelId = settings->AppId;
    if (channelId.empty()) {
        channelId = DataText(SDKAuthImplement::Instance().Extension);
    }
    if (channelId.empty()) {
        NYX_LOG(NoChannel);
        return Answer(cb, ResultCode::Error, NoChannel, {});
    }
    const auto line = Vendors::Vendor<Vendors::Line>::Find();
    if (!line) {
        return Answer(cb, ResultCode::Error, "Line SDK is missing.", {});
    }
    line->SetupSDK(channelId, settings->UniversalLink);
    isInit = true;
    Answer(cb, ResultCode::OK, "", {});
    NYX_LOG("Line End Init!");
}

void LineLoginProxy::Login(Login::LoginCallBack cb, bool, const std::string&) {
    const auto line = Vendors::Vendor<Vendors::Line>::Find();
    if (!line) {
        return Answer(cb, ResultCode::Error, "Line SDK is missing.", "");
    }
    line->Login({"profile", "openid"}, [this, cb, first = FirstAnswer()](const Vendors::Line::LoginAnswer& answer) {
        NyxThreadMgr::RunInMainThread([this, cb, first, answer] {
            if (!first.Take()) {
                return;
            }
            if (!answer.Token) {
                NYX_LOG("SDKAuthLine Login Failed,code:{0},messgae:{1}", answer.Failure.Code, answer.Failure.Message);
                return Answer(cb, ResultCode::Error, answer.Failure.Message, "");
            }
            NYX_LOG("SDKAuthLine Login Success");
            mUserId = answer.User.UserId;
            mToken = RawIdToken(answer.Token->IdToken);
            mExpiresTime = std::to_string(answer.Token->ExpiresIn);
            mUserName = answer.User.DisplayName;
            m_UserInfo = SDKAuthChannelUserInfo{.LoginType = static_cast<int32_t>(mode),
                                                .Token = mToken,
                                                .UserId = mUserId,
                                                .RefreshToken = answer.Token->RefreshToken,
                                                .UserName = answer.User.DisplayName,
                                                .AvatarURL = answer.User.PictureUrl};
            Answer(cb, ResultCode::OK, "success", "");
        });
    });
}

void LineLoginProxy::Logout(Login::LoginCallBack cb) {
    const auto line = Vendors::Vendor<Vendors::Line>::Find();
    if (!isInit || !line) {
        return Answer(cb, ResultCode::OK, "None initialed.", "");
    }
    mToken.clear();
    mUserId.clear();
    line->Logout([cb, first = FirstAnswer()](const std::optional<Vendors::Line::Error>& error) {
        NyxThreadMgr::RunInMainThread([cb, first, failed = error.has_value()] {
            if (first.Take()) {
                Answer(cb, failed ? ResultCode::Error : ResultCode::OK, "", {});
            }
        });
    });
}

void LineLoginProxy::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    NYX_LOG(NoRefresh);
    Post(std::move(cb), ResultCode::Error, NoRefresh, "");
}

void LineLoginProxy::GetUserInfoWithThirdChannel(Login::LoginCallBack cb, const Base::Value&) {
    Answer(cb, ResultCode::OK, "success",
           m_UserInfo ? Base::Value(std::make_shared<SDKAuthChannelUserInfo>(*m_UserInfo)) : Base::Value());
}

} // namespace NYX
