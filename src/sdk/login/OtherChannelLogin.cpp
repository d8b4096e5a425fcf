/*
 * Logs the player in, or binds an account, through a channel picked by configuration or on a view.
 * Init gathers the settings from an XML file and then from values set in code. Login keeps the
 * callback, the session ticket and the _isLogining mark, then starts the preferred channel or
 * opens the view; the chosen channel is initialised first and logged in afterwards. An end,
 * whether success or failure, clears the mark and takes the callback. A finished login is stored
 * through Last, while a finished bind stays in memory until SwitchBindCacheToLogin stores it.
 */
#include "sdk/login/OtherChannelLogin.h"

#include "base/io/File.h"
#include "base/reflect/Class.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/Instantiate.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/account/SDKAuthImplement.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/login/SDKLogin.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/login/ChannelSupport.h"
#include "sdk/login/StoredLogin.h"

#include <pugixml.hpp>

#include <filesystem>

namespace NYX {
namespace {

using Engine::Preferences;
using Login::LoginCallBack;
using Login::Platform;
using Login::ResultCode;
using OAuth::UI::LoginGroupView;

constexpr const char* UserCanceled = "user canceled";

std::string ConfigPath() {
    return (std::filesystem::path(Engine::Application::PackagePath()) / OtherChannelLogin::_configFileName).string();
}

// Platform, user and token are stored, loaded and erased together through this one record, so they
// stay a matching set.
constexpr Login::Stored::LastLogin Last{.PlatformKey = OtherChannelLogin::PREFS_LAST_KEY_PLATFORM,
                                        .UserKey = OtherChannelLogin::PREFS_LAST_KEY_USER,
                                        .TokenKey = OtherChannelLogin::PREFS_LAST_KEY_TOKEN};

} // namespace

void OtherChannelLogin::BootstrapInit() {
    Login::Support::RegisterOnce<OtherChannelLogin>();
}

// The unary plus turns each captureless lambda into a plain function pointer.
void OtherChannelLogin::RegisterType() {
    // The account layer reads the platforms as their numbers.
    Reflect::Class<OtherChannelLogin>("NYX.OtherChannelLogin")
        .Method(
            "GetLastLoginPlatform", +[]() -> int32_t { return static_cast<int32_t>(GetLastLoginPlatform()); })
        .Method(
            "GetLastBindPlatform", +[]() -> int32_t { return static_cast<int32_t>(GetLastBindPlatform()); })
        .Method("SwitchBindCacheToLogin", &OtherChannelLogin::SwitchBindCacheToLogin);
}

// The cast is unchecked, so the object registered for OtherChannel must be of this class. The
// result can be null, which the callbacks below test for.
std::shared_ptr<OtherChannelLogin> OtherChannelLogin::Instance() {
    return std::static_pointer_cast<OtherChannelLogin>(P(Platform::OtherChannel));
}

// Matches exactly, case included, and is not the full inverse of GetStringWith: "google" is read
// back, while "apple" or "Google" gives Unknown.
Platform OtherChannelLogin::GetPlatformWith(const std::string& text) {
    if (text == "google") {
        return Platform::GooglePlusV3;
    }
    if (text == "facebook") {
        return Platform::Facebook;
    }
    if (text == "anonymous") {
        return Platform::Anonymous;
    }
    return Platform::Unknown;
}

// RequestBindPlatform uses these names to tell the view which accounts are bound.
std::string OtherChannelLogin::GetStringWith(Platform platform) {
    switch (platform) {
    case Platform::Facebook:
        return "facebook";
    case Platform::Apple:
        return "apple";
    case Platform::GooglePlusV3:
        return "google";
    case Platform::OpenWeixin:
        return "wechat";
    case Platform::Anonymous:
        return "anonymous";
    case Platform::Phone:
        return "phone";
    case Platform::Email:
        return "email";
    case Platform::Line:
        return "line";
    case Platform::Twitter:
        return "twitter";
    case Platform::OneClickLogin:
        return "oneclick";
    case Platform::VK:
        return "vk";
    default:
        return "unknown";
    }
}

void OtherChannelLogin::Init(LoginCallBack cb, const std::string&, const std::string&, bool) {
    NYX_LOG("Other Channel Login Init");
    if (!SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::OtherChannel)) {
        if (cb) {
            cb(ResultCode::Error, "IOS Channel Login init, config is empty.", "");
        }
        NYX_ERROR("Other渠道化登录初始化: 参数没有配置");
        return;
    }
    // The order matters: the file is read first, so that values set in code can replace its
    // values. `ok` is settled by then, so the answer reports on the file step alone. The callback
    // runs inside Init, not through a queue.
    const auto [ok, message] = CheckNyxConfig();
    ConfigAuthParameterFormCode();
    InitRedirectUrl();
    if (ok) {
        if (cb) {
            cb(ResultCode::OK, "other channel login init success", "");
        }
        return;
    }
    NYX_ERROR(message);
    if (cb) {
        cb(ResultCode::Error, message, "");
    }
}

// Read errors, parse errors and a missing root all end in the one catch block, so the caller gets
// false with a text and no std::exception.
std::pair<bool, std::string> OtherChannelLogin::CheckNyxConfig() {
    const std::string path = ConfigPath();
    if (!Base::File::Exists(path)) {
        return {false, "Other Channel Login config file not exits"};
    }
    try {
        const Base::Bytes bytes = Base::File::ReadBytes(path);
        pugi::xml_document document;
        if (const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size()); !result) {
            throw Base::FormatException(result.description());
        }
        const pugi::xml_node root = document.child("resources");
        if (!root) {
            throw Base::FormatException("there is no resources element");
        }
        const std::pair<const char*, std::string OtherChannelLogin::*> fields[] = {
            {"support_platform", &OtherChannelLogin::_supporPlatform},
            {"google_client_id", &OtherChannelLogin::_googleClientId},
            {"google_client_secret", &OtherChannelLogin::_googleClientSecret},
            {"facebook_client_secret", &OtherChannelLogin::_facebookClientSecret},
            {"prefer_platform", &OtherChannelLogin::_preferPlatform},
            {"url_scheme", &OtherChannelLogin::_urlScheme}};
        // The name attribute decides, not the element's tag: an element named url_scheme with the
        // text abc sets _urlScheme to abc. Of two elements with the same name the later one wins,
        // and a field the file does not name keeps its value.
        for (const pugi::xml_node child : root.children()) {
            for (const auto& [name, field] : fields) {
                if (std::string_view(child.attribute("name").value()) == name) {
                    this->*field = child.text().get();
                }
            }
        }
    } catch (const std::exception& error) {
        return {false, std::string("Other Channel Login config xml parse error.") + error.what()};
    }
    // The only required setting, since the view's list of channels is made from it.
    if (_supporPlatform.empty()) {
        return {false, "Other Channel Login config supportPlatform is empty,please set value"};
    }
    return {true, ""};
}

// A value that is missing or empty leaves the file's value in place: abc in the file and "" in
// code stays abc. prefer_platform is not in this list, so this step leaves it alone.
void OtherChannelLogin::ConfigAuthParameterFormCode() {
    const std::pair<const char*, std::string OtherChannelLogin::*> overrides[] = {
        {"support_platform", &OtherChannelLogin::_supporPlatform},
        {"google_client_id", &OtherChannelLogin::_googleClientId},
        {"google_client_secret", &OtherChannelLogin::_googleClientSecret},
        {"facebook_client_secret", &OtherChannelLogin::_facebookClientSecret},
        {"url_scheme", &OtherChannelLogin::_urlScheme}};
    for (const auto& [key, field] : overrides) {
        if (const auto value = SDKAuthParameterTool::GetValueWithKey(key); value && !value->empty()) {
            this->*field = *value;
        }
    }
}

// Both channels share one redirect page on the Auth server, but Login reads a separate field for
// each.
void OtherChannelLogin::InitRedirectUrl() {
    const std::string redirect =
        Names::SharedInstance().GetServerUrl(Names::ServerName::Auth) + "/facebook/js/redirect";
    _googleRedirectUrl = redirect;
    _facebookRedirectUrl = redirect;
}

void OtherChannelLogin::Login(LoginCallBack cb, bool, const std::string& pers) {
    NYX_LOG("Other Channel Login Start Login");
    if (_isLogining) {
        NYX_LOG("Other Channel Login last login not finish.please wait last time finish");
        return;
    }
    _loginCallBack.Keep(std::move(cb));
    // Taken when the login is asked, not when a channel is chosen, because the view can stay open
    // across a change of session.
    m_LoginAsked = SessionTicket::Current();
    // Stays set while the player may still choose: a failed attempt on the view does not clear it,
    // as another choice can follow.
    _isLogining = true;
    _isBind = pers == GlobalUtil::isBind;
    // A bind goes to the view whatever channel is preferred.
    if (_isBind) {
        return ShowLoginView(true);
    }
    switch (GetPlatformWith(_preferPlatform)) {
    case Platform::Anonymous:
        // The flag is written by the first successful login that is no bind. Until then an
        // anonymous preference logs in without asking; from then on the view is shown.
        if (Preferences::GetString(PREFS_LAST_KEY_FIRST).empty()) {
            return Login(_preferPlatform, true);
        }
        return ShowLoginView(false);
    // These start directly each time, and the view opens only if the login fails.
    case Platform::GooglePlusV3:
    case Platform::Facebook:
        return Login(_preferPlatform, true);
    default:
        return ShowLoginView(false);
    }
}

// An existing view is only made active again. A new one is built once CloseAction or LoginSuccess
// has set the pointer to null.
void OtherChannelLogin::ShowLoginView(bool isBind) {
    if (!_loginGroupView) {
        const auto layout = Engine::BuiltinResources::Load<Engine::SceneObject>(ViewTemplate);
        if (!layout) {
            // Without its view this login could never end.
            NYX_ERROR("Other Channel Login view is missing: " + std::string(ViewTemplate));
            _isLogining = false;
            if (const LoginCallBack cb = _loginCallBack.Take()) {
                cb(ResultCode::Error, "Other Channel Login view is missing.", "");
            }
            return;
        }
        const auto view = Engine::Instantiate(layout);
        _loginGroupView = view->AddComponent<LoginGroupView>();
        _loginGroupView->IsBind = isBind;
        if (isBind) {
            RequestBindPlatform();
        }
        // The callbacks look the owner up through Instance() instead of capturing it, so the view
        // holds no pointer to this object. The state is reset before cb runs, which lets cb start
        // a new login without being turned away by _isLogining.
        _loginGroupView->CloseAction = [] {
            if (const auto self = Instance()) {
                self->_isLogining = false;
                self->_loginGroupView = nullptr;
                // The player gave up the bind: the account layer must hear of it once.
                if (const LoginCallBack cb = self->_loginCallBack.Take()) {
                    cb(ResultCode::Error, UserCanceled, "");
                }
            }
        };
        _loginGroupView->LoginTypeList = Base::Split(_supporPlatform, ',');
        // Passes false for isPreferLogin: the view is already open, so a failure has no need to
        // open it.
        _loginGroupView->SelectedLoginCallback = [](const std::string& type, bool) {
            if (const auto self = Instance()) {
                self->Login(type, false);
            }
        };
    }
    _loginGroupView->GetSceneObject()->SetActive(true);
}

void OtherChannelLogin::RequestBindPlatform() {
    NYX_LOG("RequestBindPlatforms");
    // The answer may come later, hence the fresh look at Instance(). A failed lookup changes
    // nothing on the view.
    SDKAuth::AccountFind([](AuthV3CallbackCode code, const std::string&, const Base::Value& data) {
        const auto self = Instance();
        if (code != AuthV3CallbackCode::AUTH_SUCCESS || !self) {
            return;
        }
        if (const auto* list = data.ObjectAs<std::vector<ChannelAccount>>()) {
            // Emptied first, so that a second bind does not list the accounts of the first one
            // again.
            self->_bindedAccounts.clear();
            for (const ChannelAccount& account : *list) {
                self->_bindedAccounts.push_back(GetStringWith(account.UserType));
            }
        }
        // The player may have closed the view while the lookup ran.
        if (self->_loginGroupView) {
            self->_loginGroupView->SetBindedAccounts(self->_bindedAccounts);
        }
    });
}

// Builds a fresh parameter for the chosen channel; the one registered for OtherChannel only lends
// its Udid and, for an anonymous login, its account and password.
void OtherChannelLogin::Login(const std::string& platform, bool isPreferLogin) {
    const auto registered = SDKAuthImplement::Instance().GetPlatformInitParameter(Platform::OtherChannel);
    auto param = std::make_shared<SDKAuthInitparameter>();
    param->Platform = GetPlatformWith(platform);
    param->Udid = registered ? registered->Udid : SDKAuthImplement::Instance().Udid;
    switch (param->Platform) {
    case Platform::Facebook:
        param->RedirectURL = _facebookRedirectUrl;
        param->AppKey = _facebookClientSecret;
        param->Permissions = "public_profile;email";
        param->Args = Base::ValueMap{{"UrlScheme", _urlScheme}};
        break;
    case Platform::GooglePlusV3:
        param->AppKey = _googleClientId;
        param->RedirectURL = _googleRedirectUrl;
        param->Args = Base::ValueMap{{"ClientSecret", _googleClientSecret}, {"UrlScheme", _urlScheme}};
        break;
    case Platform::Anonymous:
        if (registered) {
            param->Account = registered->Account;
            param->Password = registered->Password.value_or("");
        }
        break;
    default:
        break;
    }
    // The view stays open over a logout: a choice made on it afterwards, or after another account's login, logs in
    // for nobody.
    const SessionTicket ticket = m_LoginAsked.value_or(SessionTicket::Current());
    if (EndsGone(ticket, "The chosen channel")) {
        return;
    }
    // The channel must be initialised before SDKLogin::Login may use it. The lambdas own copies of
    // `platform` and `ticket`, because both steps can finish after this method has returned, and
    // the ticket is tested again after each wait.
    SDKAuth::InitV3(param, [platform, isPreferLogin, ticket](AuthV3CallbackCode code, const std::string& msg,
                                                             const Base::Value& data) {
        const auto self = Instance();
        if (!self || self->EndsGone(ticket, "The chosen channel's start")) {
            return;
        }
        // A failed start ends the whole login, for a preferred channel too: the view closes and
        // the callback hears the error.
        if (code != AuthV3CallbackCode::AUTH_SUCCESS) {
            self->_isLogining = false;
            self->LoginSuccess();
            if (const LoginCallBack cb = self->_loginCallBack.Take()) {
                cb(ResultCode::Error, msg, data);
            }
            return;
        }
        const Platform chosen = GetPlatformWith(platform);
        SDKLogin::Login(chosen, [platform, chosen, isPreferLogin, ticket](ResultCode code, const std::string& msg,
                                                                          const Base::Value& data) {
            const auto self = Instance();
            if (!self) {
                return;
            }
            // The chosen login is remembered for the next start: after a logout it would log the gone account in.
            // Nor is a login that ended after a logout a choice to retry: the view closes and the game hears it.
            if (msg == SessionTicket::GoneMessage ||
                (code == ResultCode::OK && !self->_isBind && self->EndsGone(ticket, "The chosen channel's login"))) {
                self->EndGone();
                return;
            }
            // User and token are read from the channel's proxy and are empty when there is none. A
            // bind keeps them in the _bind fields, so the stored last login is not overwritten; a
            // login stores them and sets the flag that Login checks for an anonymous preference.
            if (code == ResultCode::OK) {
                const auto proxy = P(chosen);
                const std::string user = proxy ? proxy->UserId() : std::string();
                const std::string token = proxy ? proxy->Token() : std::string();
                if (self->_isBind) {
                    self->_bindPlatform = platform;
                    self->_bindUser = user;
                    self->_bindToken = token;
                } else {
                    Preferences::SetString(PREFS_LAST_KEY_FIRST, "true");
                    Last.Store(platform, user, token);
                }
                self->_isLogining = false;
                self->LoginSuccess();
                if (const LoginCallBack cb = self->_loginCallBack.Take()) {
                    cb(ResultCode::OK, msg, data);
                }
                return;
            }
            // Nothing is answered yet. A failed preferred channel leads to the view, and a failed
            // choice on the view leaves it open; the kept callback waits for a success or for the
            // player to close the view.
            if (isPreferLogin) {
                self->ShowLoginView(false);
            }
        });
    });
}

// True means that EndGone has already closed the view and answered, so the caller must return at
// once.
bool OtherChannelLogin::EndsGone(const SessionTicket& asked, std::string_view what) {
    // Called at once, never kept: the view closes as the game hears of it.
    return Login::Support::GoneSinceAsked(asked, what,
                                          [this](ResultCode, const std::string&, const Base::Value&) { EndGone(); });
}

void OtherChannelLogin::EndGone() {
    _isLogining = false;
    LoginSuccess();
    Login::Support::Answer(_loginCallBack.Take(), ResultCode::Error, SessionTicket::GoneMessage, {});
}

// Closes the view and nothing more; the failure paths call it as well. Setting the pointer to null
// makes the next ShowLoginView build a new one.
void OtherChannelLogin::LoginSuccess() {
    if (_loginGroupView) {
        Engine::Destroy(_loginGroupView->GetSceneObject().Get());
        _loginGroupView = nullptr;
    }
}

// Contacts no server: it puts the stored user and token back into the proxy of the stored
// platform. With google, u1 and t1 stored, the GooglePlusV3 proxy gets u1 and t1. The three tests
// come before the proxy is touched, so an incomplete record changes nothing.
void OtherChannelLogin::RefreshAccessToken(LoginCallBack cb, bool) {
    const auto [platform, user, token] = Last.Load();
    const auto fail = [&](const char* message) {
        if (cb) {
            cb(ResultCode::Error, message, {});
        }
    };
    if (platform.empty()) {
        return fail("Other Channel RefreshAccessToken failed,last login platform is empty");
    }
    if (user.empty()) {
        return fail("Other Channel RefreshAccessToken failed,last login user is empty");
    }
    if (token.empty()) {
        return fail("Other Channel RefreshAccessToken failed,last login token is empty");
    }
    const Platform chosen = GetPlatformWith(platform);
    const auto proxy = P(chosen);
    if (!proxy) {
        return fail("Refresh Other channel token Login Type is not supported.");
    }
    proxy->mUserId = user;
    proxy->mToken = token;
    if (cb) {
        cb(ResultCode::OK,
           "Other Channel RefreshAccessToken success,platform is exist=True " + platform +
               " platform=" + Reflect::EnumName(chosen),
           {});
    }
}

void OtherChannelLogin::Logout(LoginCallBack cb) {
    NYX_LOG("Other Channel Logout");
    // PREFS_LAST_KEY_FIRST is not part of this record, so after a logout an anonymous preference
    // still leads to the view.
    Last.Erase();
    Preferences::Save();
    if (cb) {
        cb(ResultCode::OK, "Other Channel Logout success", "");
    }
}

// Read from the preferences, so it needs no instance; with nothing stored the answer is Unknown.
Platform OtherChannelLogin::GetLastLoginPlatform() {
    return GetPlatformWith(Preferences::GetString(PREFS_LAST_KEY_PLATFORM));
}

// Read from memory, so it is Unknown until a bind has succeeded on this instance.
Platform OtherChannelLogin::GetLastBindPlatform() {
    const auto self = Instance();
    return self ? GetPlatformWith(self->_bindPlatform) : Platform::Unknown;
}

// Makes the last bound account the one that RefreshAccessToken restores. An incomplete cache is
// ignored, so it cannot replace a stored login with a partial one.
void OtherChannelLogin::SwitchBindCacheToLogin() {
    const auto self = Instance();
    if (self && !self->_bindPlatform.empty() && !self->_bindUser.empty() && !self->_bindToken.empty()) {
        Last.Store(self->_bindPlatform, self->_bindUser, self->_bindToken);
    }
}

// The names listed here are answered from the fields even when the field is empty; the values set
// in code are asked only for other names, or when there is no instance.
std::string OtherChannelLogin::GetCustomParams(const std::string& key) {
    const auto self = Instance();
    if (self) {
        const std::pair<const char*, const std::string*> fields[] = {
            {"support_platform", &self->_supporPlatform},
            {"google_client_id", &self->_googleClientId},
            {"google_client_secret", &self->_googleClientSecret},
            {"facebook_client_secret", &self->_facebookClientSecret},
            {"prefer_platform", &self->_preferPlatform},
            {"url_scheme", &self->_urlScheme}};
        for (const auto& [name, field] : fields) {
            if (key == name) {
                return *field;
            }
        }
    }
    return SDKAuthParameterTool::GetValueWithKey(key).value_or("");
}

} // namespace NYX
