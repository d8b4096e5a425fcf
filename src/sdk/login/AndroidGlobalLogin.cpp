#include "sdk/login/AndroidGlobalLogin.h"

#include "base/reflect/Class.h"
#include "base/reflect/Type.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/records/PlatformName.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/device/channel/GlobalSDK.h"
#include "sdk/login/ChannelSupport.h"
#include "sdk/login/GooglePlayGamesLogin.h"
#include "sdk/login/StoredLogin.h"

#include <utility>

namespace NYX {
namespace {

using Engine::Preferences;
using Login::LoginCallBack;
using Login::Platform;
using Login::ResultCode;
using Option = AndroidGlobalLogin::Option;

constexpr int SheetChosen = 2000;
constexpr int SheetCancelled = 2003;
constexpr const char* UserCanceled = "user canceled";

std::string Name(Platform platform) {
    return Reflect::EnumName(platform);
}

std::optional<std::string> Param(const std::string& key) {
    try {
        return GlobalSDK::Instance().GetCustomParams(key);
    } catch (const std::exception& error) {
        NYX_LOG("Fail read android channel parameter {0}: {1}", key, error.what());
        return std::nullopt;
    }
}

int64_t LengthOf(const std::optional<std::string>& text) {
    return text ? static_cast<int64_t>(text->size()) : -1;
}

void OnMain(LoginCallBack cb, ResultCode code, std::string msg, Base::Value data) {
    Login::Support::Post(std::move(cb), code, std::move(msg), std::move(data));
}

/// What the channel is told without the login waiting on it: the toast, the sheet's dismissal and the code notice. A
/// channel that fails to hear it must not cost the player the login, so the failure is only logged.
template <class Call>
void TellChannel(std::string_view what, Call call) {
    try {
        call(GlobalSDK::Instance());
    } catch (const std::exception& error) {
        NYX_LOG("Fail {0} in android channel: {1}", what, error.what());
    }
}

void DismissSheet() {
    TellChannel("dismiss login sheet", [](GlobalSDK& channel) { channel.DismissSelectLoginPlatforms(); });
}

void NotifyCodeResult(bool isSuccess, int errorCode, const std::string& message) {
    TellChannel("notify get code result",
                [&](GlobalSDK& channel) { channel.NotifyGetCodeResult(isSuccess, errorCode, message); });
}

std::shared_ptr<AndroidGlobalLogin> Instance() {
    return std::static_pointer_cast<AndroidGlobalLogin>(Login::Proxy::P(Platform::AndroidGlobal));
}

std::string GameId() {
    const auto& app = SDKContext::Instance().appInfo;
    return app ? app->GameId : std::string();
}

bool IsGame(std::string_view id) {
    return Base::EqualsIgnoreCase(GameId(), id);
}

constexpr Login::Stored::LastLogin Last{.PlatformKey = AndroidGlobalLogin::PREFS_LAST_KEY_PLATFORM,
                                        .UserKey = AndroidGlobalLogin::PREFS_LAST_KEY_USER,
                                        .TokenKey = AndroidGlobalLogin::PREFS_LAST_KEY_TOKEN};

} // namespace

bool AndroidGlobalLogin::SelectOption::IsBind() const {
    const Base::Value* value = m_Values.Find("bind");
    return value && value->IsBool() && value->AsBool();
}

void AndroidGlobalLogin::SelectOption::SetLanguage(const std::optional<std::string>& language) {
    if (language) {
        m_Values.Set("language", *language);
    } else {
        m_Values.Remove("language");
    }
}

std::string AndroidGlobalLogin::SelectOption::GetLanguage(const std::string& def) const {
    const Base::Value* value = m_Values.Find("language");
    return value && value->IsText() ? value->AsText() : def;
}

void AndroidGlobalLogin::SelectOption::SetGameId(const std::optional<std::string>& gameId) {
    if (gameId) {
        m_Values.Set("gameId", *gameId);
    } else {
        m_Values.Remove("gameId");
    }
}

void AndroidGlobalLogin::SelectOption::SetBindPlatforms(const std::vector<std::string>& platforms) {
    Base::ValueList list;
    for (const std::string& platform : platforms) {
        list.push_back(platform);
    }
    m_Values.Set("bindPlatform", std::move(list));
}

std::vector<std::string> AndroidGlobalLogin::SelectOption::GetBindPlatforms() const {
    const Base::Value* value = m_Values.Find("bindPlatform");
    if (!value || !value->IsList()) {
        return {};
    }
    std::vector<std::string> platforms;
    for (const Base::Value& entry : value->AsList()) {
        if (!entry.IsText()) {
            return {};
        }
        platforms.push_back(entry.AsText());
    }
    return platforms;
}

std::string AndroidGlobalLogin::SelectOption::ToJson() const {
    return PlainJSON::Serialize(Base::Value(m_Values));
}

void AndroidGlobalLogin::BootstrapInit() {
    Login::Support::RegisterOnce<AndroidGlobalLogin>();
}

void AndroidGlobalLogin::RegisterType() {
    // The account layer reads the platforms as their numbers.
    Reflect::Class<AndroidGlobalLogin>("NYX.AndroidGlobalLogin")
        .Method(
            "GetLastLoginPlatform",
            +[]() -> int32_t {
                const auto self = Instance();
                return static_cast<int32_t>(self ? self->GetLastLoginPlatform() : Platform::Unknown);
            })
        .Method(
            "GetLastBindPlatform",
            +[]() -> int32_t {
                const auto self = Instance();
                return static_cast<int32_t>(self ? self->GetLastBindPlatform() : Platform::Unknown);
            })
        .Method(
            "SwitchBindCacheToLogin", +[] {
                if (const auto self = Instance()) {
                    self->SwitchBindCacheToLogin();
                }
            });
}

void AndroidGlobalLogin::Init(LoginCallBack cb, const std::string& arg0, const std::string&, bool) {
    SDKContext::Instance().RegisterEvent(
        SDKEventBus::V3EventType::OnAndroidBackPress, [this](const Base::ValueList& objects) { OnBackPress(objects); },
        this);
    NYX_LOG("To initial android channel auth.");
    cb = AnswerOnce(std::move(cb));
    GlobalSDK::Instance().InitialForAuth(
        [cb](bool success, int errorCode, const std::string& errMsg, const std::string& data) {
            const ResultCode code = errorCode == SheetChosen && success ? ResultCode::OK : ResultCode::Error;
            NYX_LOG("Finish initial android channel auth.success={0} errorCode={1} resultCode={2} errMsg={3} data={4}",
                    success, errorCode, Reflect::EnumName(code), errMsg, data);
            OnMain(cb, code, errMsg, data);
        },
        arg0, true);
}

void AndroidGlobalLogin::OnBackPress(const Base::ValueList&) {
    if (!mIsBind) {
        return;
    }
    DismissSheet();
    // A dismissed sheet answers nobody: the player gave up the bind, and the account layer must hear of it once.
    if (m_BindCallback) {
        OnMain(m_BindCallback, ResultCode::Error, UserCanceled, "");
    }
}

void AndroidGlobalLogin::Login(LoginCallBack cb, bool force, const std::string& pers) {
    // A sheet may answer after the flow has answered, as when the player closes it later.
    cb = AnswerOnce(std::move(cb));
    m_Asked = SessionTicket::Current();
    _isLogining = false;
    const Platform last = GetLastLoginPlatform();
    mIsBind = pers == GlobalUtil::isBind;
    m_BindCallback = mIsBind ? cb : nullptr;
    NYX_LOG("AndroidGlobalLogin.Login LastLoginPlatform:{0} isBind:{1}", Name(last), mIsBind);
    if (mIsBind) {
        return LoginWithSelectPlatform(std::move(cb), pers);
    }
    if ((last == Platform::GooglePlusV3 || last == Platform::GooglePlayGames || last == Platform::Quolba) &&
        !SDKAuth::IsSwitchAccount) {
        return LoginRememberedPlatform(last, std::move(cb), force, pers);
    }
    LoginWithSelectPlatform(std::move(cb), pers);
}

void AndroidGlobalLogin::LoginRememberedPlatform(Platform platform, LoginCallBack cb, bool force,
                                                 const std::string& pers) {
    auto& engine = SDKAuthImplement::Instance();
    if (!engine.mInitializeed) {
        engine.mInitializeed.emplace();
    }
    if (platform == Platform::GooglePlusV3) {
        const auto clientId = Param(GOOGLE_CLIENT_ID);
        NYX_LOG("To init GooglePlusV3 after android channel selected it.length={0}", LengthOf(clientId));
        engine.Extension = clientId ? Base::Value(*clientId) : Base::Value();
    } else if (platform == Platform::Quolba) {
        auto param = std::make_shared<SDKAuthInitparameter>();
        param->AppKey = Param(QUOLBA_APP_KEY).value_or("");
        param->Platform = Platform::Quolba;
        engine.mInitializeed->Set(Platform::Quolba, param);
    } else {
        const auto clientId = Param(GOOGLE_PLAY_GAMES_CLIENT_ID);
        NYX_LOG("To init GooglePlayGames after android channel selected it.length={0}", LengthOf(clientId));
        auto param = std::make_shared<SDKAuthInitparameter>();
        param->Args = GooglePlayGamesLoginArgs().SetClientId(clientId).Entries();
        engine.mInitializeed->Set(Platform::GooglePlayGames, param);
    }
    const auto proxy = P(platform);
    if (!proxy) {
        return OnMain(cb, ResultCode::Error, "Platform proxy invalid." + Name(platform) + " ", "");
    }
    proxy->Init(
        [this, proxy, platform, cb, force, pers](ResultCode code, const std::string& msg, const Base::Value& data) {
            NYX_LOG("AndroidGlobalLogin third sdk lastLoginPlatform:{0} Init finished, code:{1}, msg:{2}",
                    Name(platform), Reflect::EnumName(code), msg);
            if (code == ResultCode::Error) {
                UploadLogUtil::Instance().UploadCallback("channel_login_init", "Error", msg, Name(platform));
                return cb(ResultCode::Error, msg, data);
            }
            proxy->Login(
                [this, platform, cb, pers](ResultCode code, const std::string& msg, const Base::Value& data) {
                    NYX_LOG("AndroidGlobalLogin third sdk platform:{0} Login finished, code:{1}, msg:{2}",
                            Name(platform), Reflect::EnumName(code), msg);
                    if (code == ResultCode::Error) {
                        UploadLogUtil::Instance().UploadCallback("channel_login", "Error", msg, Name(platform));
                        return LoginWithSelectPlatform(cb, pers);
                    }
                    cb(code, msg, data);
                },
                force, pers);
        },
        {}, {}, false);
}

void AndroidGlobalLogin::LoginWithSelectPlatform(LoginCallBack cb, const std::string& pers) {
    if (pers == GlobalUtil::isBind && !SDKAuth::IsSwitchAccount) {
        NYX_LOG("To find account in android channel login.");
        SDKAuth::AccountFind([this, cb](AuthV3CallbackCode code, const std::string& msg, const Base::Value& data) {
            if (code != AuthV3CallbackCode::AUTH_SUCCESS) {
                NYX_LOG("Fail login android channel while account bind find fail.code={0} resultCode={1} msg={2} "
                        "data={3}",
                        static_cast<int>(code), CodeName(code), msg, PlainJSON::Serialize(data));
                return cb(ResultCode::Error, msg, "");
            }
            NYX_LOG("Finish find account in android channel login from native.resultCode={0} code={1}", CodeName(code),
                    static_cast<int>(code));
            std::vector<std::string> names;
            int64_t count = -1;
            if (const auto* list = data.ObjectAs<std::vector<ChannelAccount>>()) {
                count = static_cast<int64_t>(list->size());
                for (const ChannelAccount& account : *list) {
                    names.push_back(Name(account.UserType));
                }
            }
            auto option = std::make_shared<SelectOption>();
            option->SetBind(true);
            option->SetBindPlatforms(names);
            option->SetGameId(GameId());
            NYX_LOG("To select bind platform after find account.resultCode={0} code={1} count={2}", CodeName(code),
                    static_cast<int>(code), count);
            SelectPlatformAndLogin(option, cb);
        });
        return;
    }
    auto option = std::make_shared<SelectOption>();
    if (SDKAuth::IsSwitchAccount) {
        option->SetSwitchAccount(true);
    }
    option->SetGameId(GameId());
    SelectPlatformAndLogin(option, std::move(cb));
}

bool AndroidGlobalLogin::ShowSheet(const Option& option, const std::optional<std::string>& json, LoginCallBack cb) {
    std::string failure = "The android global channel is unavailable.";
    bool shown = false;
    try {
        shown = GlobalSDK::Instance().SelectLoginPlatform(
            json.value_or(""),
            [this, option, cb](bool success, int errorCode, const std::string& errMsg, const std::string& data) {
                OnSheetAnswer(option, cb, success, errorCode, errMsg, data);
            });
    } catch (const std::exception& error) {
        failure = std::string("The android global channel failed: ") + error.what();
    }
    if (!shown) {
        // A sheet that is not shown never answers: the login must not hang.
        NYX_LOG("Fail show android channel login sheet. {0}", failure);
        OnMain(cb, ResultCode::Error, failure, "");
    }
    return true;
}

bool AndroidGlobalLogin::SelectPlatformAndLogin(Option selectOption, LoginCallBack cb) {
    NYX_LOG("Select android channel auth. ");
    const std::string language = GlobalSDK::Instance().GetLatestUiLanguage("");
    if (!Base::IsBlank(language)) {
        if (!selectOption) {
            selectOption = std::make_shared<SelectOption>();
        }
        if (Base::IsBlank(selectOption->GetLanguage(""))) {
            selectOption->SetLanguage(language);
        }
    }
    NYX_LOG("Fetch android channel platform language.language={0} selectOption={1}",
            language.empty() ? "null" : language, selectOption ? selectOption->GetLanguage("null") : "null");
    const std::optional<std::string> json =
        selectOption ? std::optional(selectOption->ToJson()) : std::optional<std::string>();
    const std::string preferText = Param(PREFER_PLATFORM).value_or("");
    const Platform prefer = Base::IsBlank(preferText) ? Platform::Unknown : CommonUtil::GetPlatformFromType(preferText);
    const std::string notFirst = Preferences::GetString(IS_NOT_FIRST_LOGIN);
    const bool isBind = selectOption && selectOption->IsBind();
    const std::string lastText = Preferences::GetString(PREFS_LAST_KEY_PLATFORM);
    const Platform last = lastText.empty() ? Platform::Unknown : CommonUtil::GetPlatformFromType(lastText);
    NYX_LOG("Show select android channel auth platform.isBind={0} preferPlatform={1} isNotFirstLogin={2} "
            "preferPlatform={3} platform={4} lastLoginPlatformText={5}",
            isBind, Name(prefer), notFirst, preferText, Name(last), lastText);

    const auto afterAutoLogin = [this, selectOption, cb](ResultCode code, const std::string& msg,
                                                         const Base::Value& data) {
        if (code == ResultCode::OK) {
            return OnMain(cb, code, msg, data);
        }
        ShowSheet(selectOption,
                  SerializeSelectOptionJsonForLoginSheet(selectOption, IsSingleSupportPlatformConfigured()), cb);
    };
    if (last == Platform::Unknown) {
        NYX_LOG("currentGId: {0}", GameId());
        const std::optional<std::string> cached = IsGame(GlobalUtil::GAME_ID_R5M8)
                                                      ? ParseR5M8CacheLoginType()
                                                      : std::optional(Preferences::GetString(Q9_CACHE_LAST_LOGIN_TYPE));
        NYX_LOG("Get q9 cached login platform. {0}", cached.value_or("null"));
        const Platform q9 = ParseQ9Platform(cached);
        NYX_LOG("Q9 cached login platform.{0} {1}", Name(q9), cached.value_or("null"));
        if (q9 != Platform::Unknown) {
            NYX_LOG("Prefer q9 last save platform.");
            return HandlePlatformSelected(Name(q9), selectOption, afterAutoLogin, true);
        }
    }
    if (prefer == Platform::Unknown || isBind || !Base::IsBlank(notFirst)) {
        return ShowSheet(selectOption, json, cb);
    }
    return HandlePlatformSelected(preferText, selectOption, afterAutoLogin, true);
}

void AndroidGlobalLogin::OnSheetAnswer(const Option& option, const LoginCallBack& cb, bool success, int errorCode,
                                       const std::string& errMsg, const std::string& data) {
    // A logout does not close the sheet: a choice made on it after a logout or another account's login sends nothing
    // (no code, no guest login, no channel login) and the sheet closes.
    if (m_Asked && Login::Support::GoneSinceAsked(*m_Asked, "The android channel's sheet", cb)) {
        return DismissSheet();
    }
    if (errorCode == SheetCancelled) {
        NYX_LOG("Canceled select android channel platform.code={0} msg={1}", errorCode, errMsg);
        return OnMain(cb, ResultCode::Error, UserCanceled, data);
    }
    // The data may carry a mailed code, which the log masks.
    NYX_LOG("Finish select android channel auth platform. success={0} errorCode={1} errMsg={2} data={3}", success,
            errorCode, errMsg, data);
    // A reply that is not an object reads as empty, and so as no platform.
    const Base::ValueMap answer = errorCode == SheetChosen && success && !Base::IsBlank(data)
                                      ? CommonUtil::String2dict(data, std::nullopt).value_or(Base::ValueMap())
                                      : Base::ValueMap();
    const std::string platformText = PlainJSON::SafeGetString(&answer, "platform");
    if (CommonUtil::GetPlatformFromType(platformText) != Platform::Email) {
        if (!HandlePlatformSelected(platformText, option, cb, false)) {
            // The game has heard of the failure: a sheet left open would log in for nobody.
            DismissSheet();
        }
        return;
    }
    const std::string action = PlainJSON::SafeGetString(&answer, "action");
    if (action == "GetEmailCode") {
        return RequestEmailCode(option, PlainJSON::SafeGetString(&answer, "emailAddress"));
    }
    if (action == "VerifyEmailCode") {
        HandlePlatformSelected(platformText, option, cb, PlainJSON::SafeGetString(&answer, "emailAddress"),
                               PlainJSON::SafeGetString(&answer, "emailCode"), false);
    }
}

void AndroidGlobalLogin::SendEmailCode(const std::string& address) {
    NYX_LOG("Do GetEmailCode");
    SDKAuth::GetMailboxCode(address, [](AuthV3CallbackCode code, const std::string& msg, const Base::Value&) {
        NYX_LOG("GetMailboxCode Callback code: {0}, s: {1}", CodeName(code), msg);
        NotifyCodeResult(code == AuthV3CallbackCode::AUTH_SUCCESS, static_cast<int>(code),
                         "GetMailboxCode result msg: " + msg);
    });
}

void AndroidGlobalLogin::RequestEmailCode(const Option& option, const std::string& address) {
    if (!SDKContext::Instance().AccountToken().empty()) {
        return SendEmailCode(address);
    }
    NYX_LOG("Do GetEmailCode but No JWT");
    if (option && option->IsBind()) {
        NYX_LOG("return, Do GetEmailCode but No JWT when isBind");
        return NotifyCodeResult(false, 10001, "GetMailboxCode fail error: JWT Empty");
    }
    if (SDKAuth::IsSwitchAccount) {
        NYX_LOG("return, Do GetEmailCode but No JWT when isSwitchAccount");
        return NotifyCodeResult(false, 10002, "GetMailboxCode fail error: JWT Empty");
    }
    // A copy: the record is the channel's own start, shared by every login through it, and this guest's login would
    // otherwise turn it into an anonymous one.
    const auto shared = SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::AndroidGlobal);
    const auto param = std::make_shared<SDKAuthInitparameter>(shared ? *shared : SDKAuthInitparameter());
    param->Platform = Platform::Anonymous;
    if (!param->Password || param->Password->empty()) {
        param->Password = SDKSettings::Current().DefaultAnonymousPassword;
    }
    SDKAuth::InitAndLoginV3(
        param,
        [this, address](AuthV3CallbackCode code, const std::string& msg, const Base::Value&) {
            // A new account has no character yet, but it is logged in and may ask for the code.
            if (code == AuthV3CallbackCode::AUTH_SUCCESS || code == AuthV3CallbackCode::AUTH_EMPTY_CHARACTER) {
                // The sheet signed this guest in itself: the login it was asked for goes on in the guest's session.
                if (m_Asked) {
                    m_Asked->Renew();
                    SDKAuthImplement::Instance().RenewLogin(Platform::AndroidGlobal);
                }
                return SendEmailCode(address);
            }
            NotifyCodeResult(false, 10003, "GetMailboxCode fail error: InitAndLoginV3 fail: " + msg);
        },
        true);
}

std::optional<std::string> AndroidGlobalLogin::ParseR5M8CacheLoginType() {
    const std::string cached = Preferences::GetString(R5M8_CACHE_LAST_CHARACTER);
    // The cache holds each account's password: only its length may show.
    NYX_LOG("Get r5m8 cache account: {0} characters", cached.size());
    if (cached.empty()) {
        return std::string();
    }
    const Base::Value parsed = PlainJSON::Deserialize(cached);
    const Base::ValueMap* data = PlainJSON::AsDictionary(parsed);
    const Base::Value* list = data ? data->Find("Account_List") : nullptr;
    if (!list || !list->IsList()) {
        return std::nullopt;
    }
    if (list->AsList().empty()) {
        return std::string();
    }
    const std::string type = PlainJSON::SafeGetString(PlainJSON::AsDictionary(list->AsList().front()), "logintype");
    NYX_LOG("r5m8 characterData login type: {0}", type);
    return type;
}

Platform AndroidGlobalLogin::ParseQ9Platform(const std::optional<std::string>& q9Platform) {
    static const std::pair<std::string_view, Platform> Spellings[] = {{"facebook", Platform::Facebook},
                                                                      {"apple", Platform::Apple},
                                                                      {"googleplay", Platform::GooglePlusV3},
                                                                      {"googleplusv3", Platform::GooglePlusV3},
                                                                      {"HuaweiHms", Platform::HuaweiHms},
                                                                      {"anonymous", Platform::Anonymous},
                                                                      {"email", Platform::Email},
                                                                      {"line", Platform::Line},
                                                                      {"twitter", Platform::Twitter},
                                                                      {"googleplaygames", Platform::GooglePlayGames},
                                                                      {"vk", Platform::VK},
                                                                      {"quolba", Platform::Quolba},
                                                                      {"discord", Platform::Discord}};
    if (q9Platform) {
        for (const auto& [text, platform] : Spellings) {
            if (*q9Platform == text) {
                return platform;
            }
        }
    }
    return Platform::Unknown;
}

bool AndroidGlobalLogin::IsSingleSupportPlatformConfigured() {
    const std::string platforms = Param(SUPPORT_PLATFORM).value_or("");
    return !Base::IsBlank(platforms) && Base::Split(platforms, ',').size() == 1;
}

std::optional<std::string> AndroidGlobalLogin::SerializeSelectOptionJsonForLoginSheet(const Option& selectOption,
                                                                                      bool requireUserPickPlatform) {
    if (!requireUserPickPlatform) {
        return selectOption ? std::optional(selectOption->ToJson()) : std::nullopt;
    }
    SelectOption option = selectOption ? *selectOption : SelectOption();
    option.SetRequireUserPlatformSelect(true);
    return option.ToJson();
}

bool AndroidGlobalLogin::HandlePlatformSelected(const std::string& platformType, Option selectOption, LoginCallBack cb,
                                                bool isPreferLogin) {
    return HandlePlatformSelected(platformType, std::move(selectOption), std::move(cb), {}, {}, isPreferLogin);
}

bool AndroidGlobalLogin::HandlePlatformSelected(const std::string& platformType, Option selectOption, LoginCallBack cb,
                                                const std::string& emailAddress, const std::string& emailCode,
                                                bool isPreferLogin) {
    if (Base::IsBlank(platformType)) {
        NYX_LOG("Fail handle platform select while platform type invalid.");
        OnMain(cb, ResultCode::Error, "Platform type invalid.", "");
        return false;
    }
    const Platform platform = CommonUtil::GetPlatformFromType(platformType);
    auto param = SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::AndroidGlobal);
    if (!param) {
        param = std::make_shared<SDKAuthInitparameter>();
    }
    param->Platform = platform;
    if (param->Permissions.empty()) {
        param->Permissions = Param(LOGIN_PERMISSIONS).value_or("");
    }
    NYX_LOG("HandlePlatformSelected.{0}", param->Account);
    switch (platform) {
    case Platform::Facebook:
        if (param->Permissions.empty()) {
            param->Permissions = "public_profile;email";
        }
        NYX_LOG("To init Facebook after android channel selected it.");
        break;
    case Platform::GooglePlusV3: {
        const auto clientId = Param(GOOGLE_CLIENT_ID);
        param->AppKey = clientId.value_or("");
        NYX_LOG("To init GooglePlusV3 after android channel selected it.length={0}", LengthOf(clientId));
        break;
    }
    case Platform::HuaweiHms: {
        const auto appId = Param(HMS_APP_ID);
        param->AppId = appId.value_or("");
        NYX_LOG("To init hms after android channel selected it.length={0}", LengthOf(appId));
        break;
    }
    case Platform::Anonymous:
        if (!param->Password) {
            param->Password = SDKSettings::Current().DefaultAnonymousPassword;
        }
        NYX_LOG("To init Anonymous after android channel selected it.");
        break;
    case Platform::Email:
        param->Code = emailCode;
        param->MailAddress = emailAddress;
        break;
    case Platform::Line:
        param->AppKey = Param(LINE_CHANNEL_ID).value_or("");
        break;
    case Platform::Twitter:
        param->AppId = Param(TWITTER_CLIENT_ID).value_or("");
        param->AppKey = Param(TWITTER_CLIENT_SECRET).value_or("");
        param->RedirectURL = Param(TWITTER_REDIRECT_URL).value_or("");
        break;
    case Platform::GooglePlayGames: {
        const auto clientId = Param(GOOGLE_PLAY_GAMES_CLIENT_ID);
        param->Args = GooglePlayGamesLoginArgs().SetClientId(clientId).Entries();
        NYX_LOG("To init GooglePlayGames after android channel selected it.length={0}", LengthOf(clientId));
        break;
    }
    case Platform::VK:
        param->AppId = Param(VK_APP_ID).value_or("");
        NYX_LOG("To init VK after android channel selected it.");
        break;
    case Platform::Quolba: {
        const auto appKey = Param(QUOLBA_APP_KEY);
        param->AppKey = appKey.value_or("");
        NYX_LOG("To init quolba after android channel selected it.length={0}", LengthOf(appKey));
        break;
    }
    case Platform::Discord:
        param->AppId = Param(DISCORD_APP_ID).value_or("");
        break;
    default:
        NYX_LOG("Fail handle login android channel platform while selected platform NOT support.platformType={0} "
                "platform={1}",
                platformType, Name(platform));
        OnMain(cb, ResultCode::Error, "Not support platform." + Name(platform), "");
        return false;
    }
    InitAndLoginSelectedPlatform(param, std::move(cb), std::move(selectOption), isPreferLogin);
    return true;
}

bool AndroidGlobalLogin::InitAndLoginSelectedPlatform(std::shared_ptr<SDKAuthInitparameter> initParameter,
                                                      LoginCallBack cb, Option selectOption, bool isPreferLogin) {
    if (_isLogining) {
        NYX_LOG("Fail init and login selected platform while last login not finish.");
        return false;
    }
    if (!initParameter || initParameter->Platform == Platform::Unknown) {
        NYX_LOG("Fail init and login selected platform while platform invalid.platform={0}",
                initParameter ? Name(initParameter->Platform) : "null");
        if (cb) {
            cb(ResultCode::Error, "Selected platform invalid.", "");
        }
        return false;
    }
    _isLogining = true;
    const Platform platform = initParameter->Platform;
    NyxThreadMgr::RunInMainThread([this, initParameter, platform, cb, selectOption, isPreferLogin] {
        // The start is kept whatever happens meanwhile; the login that follows it is for the session it was asked in.
        const SessionTicket started = SessionTicket::Current();
        SDKAuth::InitV3(
            initParameter, [this, platform, cb, selectOption, isPreferLogin,
                            started](AuthV3CallbackCode code, const std::string& message, const Base::Value& data) {
                if (code != AuthV3CallbackCode::AUTH_SUCCESS) {
                    _isLogining = false;
                    NYX_LOG("Fail init selected platform. platform={0} code={1} message={2}", Name(platform),
                            CodeName(code), message);
                    if (cb) {
                        cb(ResultCode::Error, message, data);
                    }
                    return;
                }
                if (Login::Support::GoneSinceAsked(m_Asked.value_or(started), "The android channel's choice", cb)) {
                    _isLogining = false;
                    return DismissSheet();
                }
                NYX_LOG("To login selected platform after init succeed.platform={0} code={1} message={2}",
                        Name(platform), CodeName(code), message);
                const bool bind = selectOption && selectOption->IsBind() &&
                                  (platform == Platform::Facebook || platform == Platform::GooglePlusV3);
                SDKLogin::Login(
                    platform,
                    [this, platform, cb, selectOption, isPreferLogin](ResultCode code, const std::string& msg,
                                                                      const Base::Value& data) {
                        OnSelectedLogin(platform, selectOption, cb, isPreferLogin, code, msg, data);
                    },
                    false, bind ? std::string(GlobalUtil::isBind) : std::string());
            });
    });
    return false;
}

void AndroidGlobalLogin::OnSelectedLogin(Platform platform, const Option& option, const LoginCallBack& cb,
                                         bool isPreferLogin, ResultCode code, const std::string& msg,
                                         const Base::Value& data) {
    _isLogining = false;
    const bool isBind = option && option->IsBind();
    NYX_LOG("Finish login selected platform.isBind={0} platform={1} code={2} message={3}", isBind, Name(platform),
            Reflect::EnumName(code), msg);
    // A login that ends after a logout is no choice to retry: the sheet closes and the game hears the failure.
    const bool gone = msg == SessionTicket::GoneMessage || (code == ResultCode::OK && !isBind && m_Asked &&
                                                            m_Asked->Drops("The android channel's chosen login"));
    if (gone) {
        DismissSheet();
        return OnMain(cb, ResultCode::Error, SessionTicket::GoneMessage, {});
    }
    if (code == ResultCode::OK) {
        NYX_LOG("To dismiss android channel login select platforms after login succeed.isBind={0} platform={1} "
                "code={2} message={3}",
                isBind, Name(platform), Reflect::EnumName(code), msg);
        DismissSheet();
        const auto proxy = P(platform);
        const std::string user = proxy ? proxy->UserId() : std::string();
        const std::string token = proxy ? proxy->Token() : std::string();
        if (isBind) {
            NYX_LOG("Save android channel platform bind token.{0}", Name(platform));
            _latestBindPlatform = platform;
            _latestBindUserId = user;
            _latestBindToken = token;
        } else {
            NYX_LOG("Save android channel platform login token.{0}", Name(platform));
            Last.Store(Name(platform), user, token);
            Preferences::SetString(IS_NOT_FIRST_LOGIN, "true");
            Preferences::Save();
        }
        return OnMain(cb, ResultCode::OK, msg, data);
    }
    if (msg != UserCanceled) {
        TellChannel("toast", [&](GlobalSDK& channel) { channel.Toast(TOAST_LOGIN_FAILED, msg); });
    }
    const bool single = IsSingleSupportPlatformConfigured();
    if (single) {
        NYX_LOG("Fail login selected platform while only one platform supported and failed.code = {0} msg={1}",
                Reflect::EnumName(code), msg);
    }
    if (isPreferLogin || single) {
        // The retry sheet answers as the first one does, e-mail codes included.
        ShowSheet(option, SerializeSelectOptionJsonForLoginSheet(option, single), cb);
    }
    if (isBind) {
        NYX_LOG("Notify android global native bind callback.{0}", static_cast<bool>(cb));
        OnMain(cb, code, msg, data);
    }
}

void AndroidGlobalLogin::RefreshAccessToken(LoginCallBack cb, bool force) {
    const auto [platformText, user, token] = Last.Load();
    const Platform platform = platformText.empty() ? Platform::Unknown : CommonUtil::GetPlatformFromType(platformText);
    if (platform != Platform::Unknown && !Base::IsBlank(user) && !Base::IsBlank(token)) {
        const auto proxy = P(platform);
        if (!proxy) {
            NYX_LOG("Fail refresh android channel access token while platform proxy invalid.{0} ", Name(platform));
            if (cb) {
                cb(ResultCode::Error, "Platform proxy invalid." + Name(platform) + " ", {});
            }
            return;
        }
        if (platform == Platform::GooglePlusV3 || platform == Platform::GooglePlayGames ||
            platform == Platform::Quolba) {
            return proxy->RefreshAccessToken(std::move(cb), force);
        }
        proxy->mToken = token;
        proxy->mUserId = user;
        const std::string message = "Succeed refresh android channel access token.platform is " + platformText;
        NYX_LOG(message);
        if (cb) {
            cb(ResultCode::OK, message, {});
        }
        return;
    }
    const std::string message =
        "Fail refresh android channel access token,last login auth is empty." + Name(platform) + " True True True";
    NYX_LOG(message);
    if (cb) {
        cb(ResultCode::Error, message, {});
    }
}

void AndroidGlobalLogin::Logout(LoginCallBack cb) {
    NYX_LOG("Logout android channel auth.");
    _isLogining = false;
    Last.Erase();
    if (IsGame(GlobalUtil::GAME_ID_Q9) || IsGame(GlobalUtil::GAME_ID_Q9CN) || IsGame(GlobalUtil::GAME_ID_R5M83)) {
        Preferences::DeleteKey(Q9_CACHE_LAST_LOGIN_TYPE);
    }
    if (IsGame(GlobalUtil::GAME_ID_R5M8)) {
        Preferences::DeleteKey(R5M8_CACHE_LAST_CHARACTER);
    }
    Preferences::Save();
    if (cb) {
        cb(ResultCode::OK, "success", "");
    }
}

Platform AndroidGlobalLogin::GetLastLoginPlatform() const {
    const std::string text = Preferences::GetString(PREFS_LAST_KEY_PLATFORM);
    return text.empty() ? Platform::Unknown : CommonUtil::GetPlatformFromType(text);
}

void AndroidGlobalLogin::SwitchBindCacheToLogin() {
    NYX_LOG("To switch android global bind login.{0}", Name(_latestBindPlatform));
    if (_latestBindPlatform == Platform::Unknown || Base::IsBlank(_latestBindUserId) ||
        Base::IsBlank(_latestBindToken)) {
        return;
    }
    NYX_LOG("Switch bind cache to login.{0}", Name(_latestBindPlatform));
    Last.Store(Name(_latestBindPlatform), _latestBindUserId, _latestBindToken);
    Preferences::Save();
}

} // namespace NYX
