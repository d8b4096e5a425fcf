/*
 * Asks the partner's service whether the current account's real-name profile is complete, and
 * sends a player without one to the partner's update page. CheckAndEnforce runs CheckUserInfo and,
 * on a negative answer, OpenRealNameVerify; when the page closes, a second CheckUserInfo gives the
 * final answer. The page's callback and Java objects sit in one shared record behind a mutex,
 * while mFlowRunning covers the page and the recheck after it. A path that ends a flow must clear
 * that flag, or no further page opens.
 */
#include "sdk/device/channel/QuolbaRealNameManager.h"

#include "base/Exception.h"
#include "base/codec/Url.h"
#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/java/Object.h"
#include "platform/java/Proxy.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/http/NyxHttpManager.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"

#include <mutex>

namespace NYX {
namespace {

using Base::Url;

// Also the prefix of the close listener's name, which OpenAndroid builds by adding "$" and the
// nested interface, so both have to match the Java class.
constexpr const char* WebViewClass = "com.nyx.sdk.webview.QuolbaRealNameWebView";

// An absent key reads as the empty text, not as nothing, so emptiness has to be tested too for the
// default to apply.
std::string GetConfig(const std::string& key, const std::string& def) {
    const std::optional<std::string> value = SDKAuthParameterTool::GetValueWithKey(key);
    return value && !value->empty() ? *value : def;
}

// Trailing slashes are cut because the callers append paths that begin with "/".
std::string BaseAddress() {
    return std::string(Base::TrimEnd(
        GetConfig(QuolbaRealNameManager::ConfigDomain, SDKSettings::Current().PartnerRealNameDomain), "/"));
}

std::string ResolveAccountId() {
    return SDKContext::Instance().AccountId();
}

std::string ResolveToken() {
    return SDKAuthParameterTool::GetValue(AuthParameterKey::VietnamRealNameToken).value_or("");
}

// Any platform other than iOS is reported as "android".
std::string CurrentOs() {
    return Engine::Application::Platform() == Engine::PlatformKind::IOS ? "ios" : "android";
}

// Nothing only when there is no account. The token and the character's fields may be empty and
// then leave empty parameters. Every value from outside is escaped, so that a "&" or "/" in a
// nickname can't split the query.
std::optional<std::string> BuildUpdateUrl() {
    const std::string accountId = ResolveAccountId();
    if (accountId.empty()) {
        return std::nullopt;
    }
    const SDKCharacterInfo& character = SDKContext::Instance().CharacterInfo();
    const std::string id = Url::Escape(accountId);
    return BaseAddress() + "/v2/user/profile/" + id + "/update?accountId=" + id +
           "&token=" + Url::Escape(ResolveToken()) + "&os=" + CurrentOs() +
           "&server_id=" + Url::Escape(character.ServerId) + "&server_name=" + Url::Escape(character.ZoneName) +
           "&character_id=" + Url::Escape(character.CharacterId) + "&character_name=" + Url::Escape(character.NickName);
}

// Turns every kind of failure into false: no response, a failed request, another HTTP code or an
// empty body. The caller therefore can't tell "not verified" from "could not ask".
bool ParseIsComplete(const NyxHttpResponse* response) {
    if (!response || !response->Succeed || response->HttpCode != NyxHttpManager::HttpCodeSucceed) {
        NYX_ERROR("[VietnamRealName] check request not ok. succeed={0} httpCode={1} msg={2} body={3}",
                  response ? Base::ToText(response->Succeed) : "", response ? Base::ToText(response->HttpCode) : "",
                  response ? response->Message : "", response ? response->GetDataAsText().value_or("") : "");
        return false;
    }
    const std::string body = response->GetDataAsText().value_or("");
    if (body.empty()) {
        NYX_ERROR("[VietnamRealName] check response body empty.");
        return false;
    }
    return QuolbaRealNameManager::IsCompleteReply(body);
}

} // namespace

bool QuolbaRealNameManager::IsCompleteReply(const std::string& body) {
    const Base::Value reply = PlainJSON::Deserialize(body);
    const Base::Value* data = reply.IsMap() ? reply.Find("data") : nullptr;
    if (!data || !data->IsMap()) {
        NYX_ERROR("[VietnamRealName] check response has no data field. body={0}", body);
        return false;
    }
    int64_t complete = 0;
    // A missing member or one of another kind leaves 0. So {"data":{"is_complete":"1"}} passes,
    // while 2, "yes" and a boolean true do not.
    if (const Base::Value* value = data->Find("is_complete")) {
        if (value->IsInt()) {
            complete = value->AsInt();
        } else if (value->IsText()) {
            complete = Base::TryParse<int64_t>(value->AsText()).value_or(0);
        }
    }
    NYX_LOG("[VietnamRealName] check parsed is_complete={0} (1=verified).", complete);
    return complete == 1;
}

namespace {

/// The open page; all three are present exactly while one is open.
struct WebView {
    // Guards the three fields below. It isn't recursive, so it is released before the page is
    // shown and before the close callback is handed on.
    std::mutex Mutex;
    std::function<void()> OnClose;
    Java::Object Object;
    Java::Object CloseListener;
};

WebView& TheWebView() {
    static Base::Immortal<WebView> s_WebView;
    return *s_WebView;
}

} // namespace

QuolbaRealNameManager& QuolbaRealNameManager::Instance() {
    static Base::Immortal<QuolbaRealNameManager> s_Instance;
    return *s_Instance;
}

// Case doesn't matter, so "TRUE" enables the check, but "1" or an absent setting leaves it off.
bool QuolbaRealNameManager::IsEnabled() const {
    return Base::ToLower(SDKAuthParameterTool::GetValue(AuthParameterKey::CheckVietnamRealName).value_or("")) == "true";
}

// The callback gets false both for a refusal here and for a failed request; the message is what
// differs. Only a missing account stops the request: with an empty token it is still sent.
void QuolbaRealNameManager::CheckUserInfo(std::function<void(bool verified, const std::string& message)> callback) {
    if (!IsEnabled()) {
        NYX_LOG("QuolbaRealName check user info skipped while disabled.");
        return callback(false, "vietnam real name disabled");
    }
    const std::string accountId = ResolveAccountId();
    const std::string token = ResolveToken();
    NYX_LOG("[VietnamRealName] check params. accountId={0} tokenLen={1} domain={2}", accountId, token.size(),
            BaseAddress());
    if (accountId.empty()) {
        NYX_ERROR("[VietnamRealName] check fail while accountId empty.");
        return callback(false, "accountId empty");
    }
    if (token.empty()) {
        NYX_ERROR("[VietnamRealName] token is empty, check vietnam_real_name_token in nyxcfg.xml. request will likely "
                  "401.");
    }
    const std::string id = Url::Escape(accountId);
    const std::string url = BaseAddress() + "/api/v1/user/profile/" + id + "/check?userId=" + id;
    NYX_LOG("QuolbaRealName check user info. url={0}", url);
    NyxHttpManager::Instance().NyxRequest(
        url, HttpMethod::Get, Base::ValueMap{{"Accept", "application/json"}, {"Authorization", "Bearer " + token}}, {},
        [callback = std::move(callback)](const NyxHttpResponse* response) {
            const bool verified = ParseIsComplete(response);
            NYX_LOG("QuolbaRealName check result. verified={0} response={1}", verified,
                    response ? response->ToString() : "");
            callback(verified, response ? response->Message : "");
        },
        {}, {}, {}, false);
}

void QuolbaRealNameManager::CheckAndEnforce(std::function<void(bool verified)> onVerified) {
    // This must come before CheckUserInfo, which answers false when the feature is off; here, off
    // has to mean that the player may pass.
    if (!IsEnabled()) {
        NYX_LOG("QuolbaRealName check and enforce skipped while disabled.");
        return onVerified(true);
    }
    // The answer is for the account that was asked about: after a logout or another account's login it opens no page
    // for whoever is in force by then.
    CheckUserInfo(WhileSessionLasts(
        "The real-name check",
        [this, onVerified](bool verified, const std::string&) {
            if (verified) {
                NYX_LOG("QuolbaRealName already verified, enter game directly.");
                return onVerified(true);
            }
            NYX_LOG("QuolbaRealName not verified, force open webview.");
            // The second argument makes the page one that can't be cancelled, unlike the page
            // opened through SDKRealName, which passes true.
            OpenRealNameVerify(onVerified, false);
        },
        [onVerified] { onVerified(false); }));
}

void QuolbaRealNameManager::OpenRealNameVerify(std::function<void(bool verified)> onResult, bool cancelable) {
    if (!IsEnabled()) {
        NYX_LOG("QuolbaRealName open webview skipped while disabled.");
        return onResult(false);
    }
    // Wider than the test in QuolbaRealNameWebView::Open: the page's record is already empty while
    // the recheck is under way, and this flag still refuses a second flow then.
    if (mFlowRunning) {
        NYX_LOG("QuolbaRealName open webview ignored while a flow is already running.");
        return onResult(false);
    }
    const std::optional<std::string> url = BuildUpdateUrl();
    if (!url) {
        NYX_ERROR("QuolbaRealName open webview fail while url empty.");
        return onResult(false);
    }
    // Set before the page opens, so that whatever the close path clears is cleared after it.
    mFlowRunning = true;
    // The page and its recheck are for the session in force now.
    const SessionTicket ticket = SessionTicket::Current();
    // The ticket is captured now and not at the close, so that a change of account while the page
    // is shown leads to the second function below, which frees the flow and answers false.
    const bool opened = QuolbaRealNameWebView::Open(*url, cancelable, [this, onResult, ticket] {
        CheckUserInfo(WhileSessionLasts(
            "The real-name recheck",
            [this, onResult](bool verified, const std::string&) {
                // Cleared before the answer is given, so that the receiver may start a new flow
                // from inside its callback.
                mFlowRunning = false;
                NYX_LOG("QuolbaRealName webview closed, recheck verified={0}.", verified);
                onResult(verified);
            },
            [this, onResult] {
                mFlowRunning = false;
                onResult(false);
            },
            ticket));
    });
    // False means that the close function was not stored and will never run, so the flag and the
    // answer must be dealt with here. After true they belong to the close function alone, even if
    // the Java side failed.
    if (!opened) {
        mFlowRunning = false;
        NYX_ERROR("QuolbaRealName native open returned false, reset flow.");
        onResult(false);
    }
}

// A stored OnClose is the mark of an open page, so `onClose` must not be empty. The test and the
// store happen under one lock, which lets just one of two simultaneous calls through.
bool QuolbaRealNameWebView::Open(const std::string& url, bool cancelable, std::function<void()> onClose) {
    {
        const std::lock_guard lock(TheWebView().Mutex);
        if (TheWebView().OnClose) {
            NYX_LOG("QuolbaRealName webview already open, ignore reopen.");
            return false;
        }
        TheWebView().OnClose = std::move(onClose);
    }
    // The page's address carries the partner token, so only its flag is logged.
    NYX_LOG("QuolbaRealName open webview. cancelable={0}", cancelable);
    // Called after the lock's scope has ended, because OpenAndroid and NotifyClose take the same
    // mutex and would deadlock otherwise.
    OpenAndroid(url, cancelable);
    return true;
}

void QuolbaRealNameWebView::OpenAndroid(const std::string& url, bool cancelable) {
    try {
        const Java::Object view = Java::New(WebViewClass);
        const auto listener = std::make_shared<Java::Proxy>(std::string(WebViewClass) + "$OnRealNameCloseListener");
        listener->On("onClose", [] {
            NYX_LOG("QuolbaRealName android webview onClose.");
            NotifyClose();
        });
        {
            // Stored before "show", so that a close reported right away finds these objects and
            // drops them. Storing them afterwards could leave the objects of a closed page behind.
            const std::lock_guard lock(TheWebView().Mutex);
            TheWebView().Object = view;
            TheWebView().CloseListener = listener;
        }
        view.Call<bool>("show", CommonUtil::GetAndroidCurrentActivity(), url, cancelable, Java::Object(listener));
    } catch (const std::exception& error) {
        NYX_ERROR("QuolbaRealName open android webview exception. e={0}", Base::Describe(error));
        // A page that couldn't be shown is treated as one that closed: the record is emptied and
        // the caller's close function still runs, which leads to the recheck.
        NotifyClose();
    }
}

void QuolbaRealNameWebView::NotifyClose() {
    std::function<void()> onClose;
    {
        const std::lock_guard lock(TheWebView().Mutex);
        // Taking the function out while locked makes it run at most once: if a failure and the
        // listener both report a close, the second finds it empty and does nothing.
        onClose = std::exchange(TheWebView().OnClose, nullptr);
        TheWebView().Object = nullptr;
        TheWebView().CloseListener = nullptr;
    }
    // Handed over outside the lock, since the function may lead to another Open, which needs the
    // mutex.
    if (onClose) {
        NyxThreadMgr::RunInMainThread(std::move(onClose));
    }
}

} // namespace NYX
