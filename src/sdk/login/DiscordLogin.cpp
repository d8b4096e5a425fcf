#include "sdk/login/DiscordLogin.h"

#include "base/text/Parse.h"
#include "base/text/Strings.h"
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

constexpr const char* ByCode = "AUTH_BY_CODE";

const char* SeverityName(Vendors::Discord::Severity severity) {
    using Severity = Vendors::Discord::Severity;
    switch (severity) {
    case Severity::Verbose:
        return "Verbose";
    case Severity::Info:
        return "Info";
    case Severity::Warning:
        return "Warning";
    case Severity::Error:
        return "Error";
    case Severity::None:
        return "None";
    }
    return "Unknown";
}

} // namespace

void DiscordLogin::BootstrapInit() {
    Login::Support::RegisterOnce<DiscordLogin>();
}

void DiscordLogin::Init(Login::LoginCallBack cb, const std::string&, const std::string&, bool) {
    const std::string appId = Login::Support::Settings(mode)->AppId;
    if (Base::IsBlank(appId)) {
        return Answer(cb, ResultCode::Error, "discord client id is null or whitespace", {});
    }
    const bool digits = std::ranges::all_of(appId, [](char c) { return c >= '0' && c <= '9'; });
    const std::optional<uint64_t> clientId = digits ? Base::TryParse<uint64_t>(appId) : std::nullopt;
    if (!clientId) {
        return Answer(cb, ResultCode::Error, "discord client id is not an unsigned 64-bit number", {});
    }
    _clientId = *clientId;
    Answer(cb, ResultCode::OK, "", {});
}

void DiscordLogin::Login(Login::LoginCallBack cb, bool, const std::string&) {
    const auto discord = Vendors::Vendor<Vendors::Discord>::Find();
    if (!discord) {
        return Answer(cb, ResultCode::Error, "discord sdk is missing", {});
    }
    const uint64_t number = ++m_LastClient;
    const std::shared_ptr<Vendors::Discord::Client> client = discord->CreateClient();
    m_Clients[number] = client;
    client->AddLogCallback(
        [](const std::string& message, Vendors::Discord::Severity severity) {
            NYX_LOG("DSS Log: {0} - {1}", SeverityName(severity), message);
        },
        Vendors::Discord::Severity::Error);
    client->SetStatusChangedCallback([](const std::string& status, const std::string& error, int code) {
        NYX_LOG("DSS  Status changed: {0}", status);
        if (!error.empty()) {
            NYX_ERROR("DSS Error: {0}, code: {1}", error, code);
        }
    });
    const Vendors::Discord::CodeVerifier verifier = client->CreateAuthorizationCodeVerifier();
    const Vendors::Discord::AuthorizationArgs args{
        .ClientId = _clientId, .Scopes = "email identify", .CodeChallenge = verifier.Challenge};
    // One answer per login, however often the SDK calls back.
    client->Authorize(args, [this, cb, first = FirstAnswer(), number,
                             verifier = verifier.Verifier](const Vendors::Discord::Result& result,
                                                           const std::string& code, const std::string& redirectUri) {
        NyxThreadMgr::RunInMainThread([this, cb, first, number, verifier, result, code, redirectUri] {
            if (!first.Take()) {
                return;
            }
            m_Clients.erase(number);
            NYX_LOG("discord authorize result: " + result.Error + ", redirectUri: " + redirectUri);
            if (!result.Successful) {
                return Answer(cb, ResultCode::Error, result.Error, {});
            }
            Exchange(code, verifier, redirectUri, cb);
        });
    });
}

void DiscordLogin::Exchange(const std::string& code, const std::string& verifier, const std::string& redirectUri,
                            Login::LoginCallBack cb) {
    const std::string password = PlainJSON::Serialize(
        Base::ValueMap{{"code", code}, {"code_verifier", verifier}, {"redirect_uri", redirectUri}});
    auto& engine = SDKAuthImplement::Instance();
    engine.BindAuthorize(SDKAuthImplement::ClientID(), ByCode, password, Login::Support::Settings(mode)->Udid, mode,
                         [this, cb](bool success, const std::string& message, const Base::Value& data) {
                             NYX_LOG("Discord BindAuthorize success: {0}, message: {1}", success, message);
                             const std::string extInfo =
                                 success ? Login::Support::JsonText(data.IsText() ? data.AsText() : "", "ext_info")
                                         : "";
                             if (extInfo.size() <= 1) {
                                 return Answer(cb, ResultCode::Error, message, data);
                             }
                             const Base::Value ext = PlainJSON::Deserialize(extInfo);
                             const Base::Value* tokenInfo = ext.IsMap() ? ext.Find("token_info") : nullptr;
                             const Base::Value* user = ext.IsMap() ? ext.Find("user") : nullptr;
                             if (!tokenInfo || !tokenInfo->IsMap() || !user || !user->IsMap()) {
                                 return Answer(cb, ResultCode::Error, message, data);
                             }
                             const std::string userId = PlainJSON::SafeGetString(*user, "id");
                             const std::string token = PlainJSON::SafeGetString(*tokenInfo, "access_token");
                             // An unusable reply leaves the last good login in place.
                             if (userId.size() < 2 || token.size() < 2) {
                                 return Answer(cb, ResultCode::Error, message, data);
                             }
                             mUserId = userId;
                             mToken = token;
                             Answer(cb, ResultCode::OK, message, data);
                         });
}

void DiscordLogin::RefreshAccessToken(Login::LoginCallBack cb, bool) {
    Answer(cb, ResultCode::Error, "Not support refresh token.", "");
}

} // namespace NYX
