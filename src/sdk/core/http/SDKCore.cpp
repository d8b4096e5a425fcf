#include "sdk/core/http/SDKCore.h"

#include "base/codec/Encoding.h"
#include "base/codec/Url.h"
#include "base/crypto/Random.h"
#include "base/text/Strings.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/http/FallbackRequest.h"
#include "sdk/core/http/NyxHttpManager.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

#include <algorithm>

namespace NYX {
namespace {

constexpr const char* ClientIdKey = "client_id";
constexpr const char* NoAccountToken = "error : Authorization V3SDKManager.Instance.AccountToken is null!";
constexpr const char* NoCharacterToken = "error : Authorization GlobalUtil.sCharacterJwtToken is null! ";

bool UsesNativeBackEnd() {
    return SDKContext::Instance().UseNewNetworkLib();
}

void Refuse(const Http2::RequestCallBack& callBack, const std::string& message) {
    if (callBack) {
        callBack(false, message, std::nullopt);
    }
}

/// False, after the callback has heard `refusal`, when there is no token.
bool Authorize(Base::ValueMap& header, const std::string& token, const char* refusal,
               const Http2::RequestCallBack& callBack) {
    if (token.empty()) {
        Refuse(callBack, refusal);
        return false;
    }
    header.Set(SDKCore::JWTTokenKey, SDKCore::CreateJWTToken(token));
    return true;
}

/// `body` picks from the response what the callback takes as its data.
template <class Callback, class Body>
NyxHttpManager::NyxHttpResponseCallBack Forward(Callback callBack, Body body) {
    return [callBack = std::move(callBack), body](const NyxHttpResponse* response) {
        if (callBack && response) {
            callBack(response->Succeed, response->Message, std::invoke(body, *response));
        } else if (callBack) {
            callBack(false, {}, std::nullopt);
        }
    };
}

NyxHttpManager::NyxHttpResponseCallBack ForwardText(Http2::RequestCallBack callBack) {
    return Forward(std::move(callBack), &NyxHttpResponse::GetDataAsText);
}

NyxHttpManager::HttpProgressChange ForwardProgress(Http2::DownloadProgress progress) {
    if (!progress) {
        return nullptr;
    }
    return [progress](int64_t complete, int64_t length, const Base::Value&) { progress(complete, length); };
}

Base::ValueMap ToValues(const TextMap& texts) {
    return *CommonUtil::DictStr2Obj(&texts);
}

std::string WithPair(const std::string& url, std::string_view name, std::string_view value) {
    return Base::Format("{0}{1}{2}={3}", url, Base::Contains(url, "?") ? "&" : "?", name, value);
}

/// The pairs replace those of the same name in the URL's own query, whose values are encoded afresh.
std::string MergeQuery(std::string_view url, const Base::ValueMap& pairs) {
    url = url.substr(0, url.find('#'));
    const size_t mark = std::min(url.find('?'), url.size());
    Base::OrderedMap<std::string, std::vector<std::string>> query;
    for (const std::string& pair :
         Base::Split(url.substr(std::min(mark + 1, url.size())), '&', Base::SplitOptions::RemoveEmpty)) {
        const size_t equals = pair.find('=');
        const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        query[pair.substr(0, equals)].push_back(Base::Url::Unescape(value, {.PlusAsSpace = true}));
    }
    for (const auto& [name, value] : pairs) {
        query.Set(name, {Base::ToText(value)});
    }
    std::string merged(url.substr(0, mark));
    for (const auto& [name, values] : query) {
        for (const std::string& value : values) {
            merged = WithPair(merged, name, Base::Url::Escape(value, {.SpaceAsPlus = true}));
        }
    }
    return merged;
}

/// Escapes only what would break the query, since some callers pass values that are escaped already.
std::string EscapeLightly(std::string_view value) {
    return Base::Url::Escape(value, {.Kept = R"k(!"$%'()*+,-./:;<=>?@[\]^_`{|}~)k"});
}

void SendFallback(const std::string& url, Names::ServerName name, HttpMethod method, const Base::ValueMap& form,
                  const Base::ValueMap& header, Http2::RequestCallBack callBack) {
    const auto request = Http2::CreateRequest(url, name, method, std::move(callBack));
    if (!request) {
        return;
    }
    request->AddFields(*CommonUtil::DictObj2Str(&form));
    for (const auto& [key, value] : header) {
        request->SetHeader(key, Base::ToText(value));
    }
    request->Send();
}

} // namespace

std::string SDKCore::CreateJWTToken(std::string_view token) {
    return "Bearer " + std::string(token);
}

std::string SDKCore::ProcessUrl(const std::string& url, bool needReqId) {
    return needReqId && !Base::Contains(url, "nyxReqId") ? WithPair(url, "nyxReqId", Base::Guid::New().ToString())
                                                         : url;
}

void SDKCore::NYXRequest(Names::ServerName name, const std::string& path, Method nameMethod, Base::ValueMap param,
                         Http2::RequestCallBack callBack, Base::ValueMap header, bool needReqId) {
    const std::string target = Names::SharedInstance().GetServerUrl(name) + path;
    if (!Base::Url::TryParse(target.substr(0, target.find('?')))) {
        return Refuse(callBack, "error : url error -> url = " + target);
    }
    const std::string clientId = SessionSnapshot::Current()->ClientId.value_or("");
    param.Set(ClientIdKey, clientId);
    const bool hasBody = nameMethod != Method::Get && nameMethod != Method::Delete;
    const Base::ValueMap query = hasBody ? Base::ValueMap{{ClientIdKey, clientId}} : std::exchange(param, {});
    const std::string url = ProcessUrl(MergeQuery(target, query), needReqId);
    if (!UsesNativeBackEnd()) {
        return SendFallback(url, name, nameMethod, param, header, std::move(callBack));
    }
    NYX_LOG("User new network lib.{0} {1}", nameMethod, url);
    NyxHttpManager::Instance().NyxRequest(url, nameMethod, std::move(header),
                                          hasBody ? Base::Value(std::move(param)) : Base::Value(),
                                          ForwardText(std::move(callBack)), nullptr, nullptr,
                                          Names::SharedInstance().ConvertServiceName(name), needReqId);
}

void SDKCore::NYXAccountRequest(Names::ServerName name, const std::string& path, Method nameMethod,
                                Base::ValueMap param, Http2::RequestCallBack callBack, Base::ValueMap header) {
    if (Authorize(header, SessionSnapshot::Current()->AccountToken, NoAccountToken, callBack)) {
        NYXRequest(name, path, nameMethod, std::move(param), std::move(callBack), std::move(header));
    }
}

void SDKCore::NYXCharacterRequest(Names::ServerName name, const std::string& path, Method nameMethod,
                                  Base::ValueMap param, Http2::RequestCallBack callBack, Base::ValueMap headers) {
    if (Authorize(headers, SessionSnapshot::Current()->CharacterToken, NoCharacterToken, callBack)) {
        NYXRequest(name, path, nameMethod, std::move(param), std::move(callBack), std::move(headers));
    }
}

void SDKCore::Request(Names::ServerName name, const std::string& path, Method nameMethod, Base::ValueMap param,
                      Http2::RequestCallBack callBack, Base::ValueMap header) {
    if (nameMethod > Method::Merge) {
        return;
    }
    const auto session = SessionSnapshot::Current();
    const std::string clientId = session->ClientId.value_or("");
    param.Remove("access_token");
    param.Set(ClientIdKey, clientId);
    std::string url = Names::SharedInstance().GetServerUrl(name) + path;
    for (const auto& [key, value] :
         nameMethod == Method::Get ? std::exchange(param, {}) : Base::ValueMap{{ClientIdKey, clientId}}) {
        url = WithPair(url, key, EscapeLightly(Base::ToText(value)));
    }
    if (Authorize(header, session->CharacterToken, NoCharacterToken, callBack)) {
        NyxThreadMgr::RunInMainThread([=] { SendFallback(url, name, nameMethod, param, header, callBack); }, true);
    }
}

void SDKCore::Post(const std::string& url, Names::ServerName serverName, const TextMap& param,
                   Http2::RequestCallBack callBack) {
    if (!UsesNativeBackEnd()) {
        return Http2::Post(url, serverName, param, std::move(callBack));
    }
    NYX_LOG("User new network lib to post text." + url);
    NyxHttpManager::Instance().NyxRequest(url, serverName, Method::Post, {}, ToValues(param),
                                          ForwardText(std::move(callBack)));
}

void SDKCore::Post(const std::string& url, Names::ServerName serverName, const std::optional<std::string>& rawData,
                   Http2::RequestCallBack callBack, const TextMap& headers) {
    Post(url, serverName, rawData ? std::optional(Base::ToBytes(*rawData)) : std::nullopt, std::move(callBack), headers,
         nullptr);
}

void SDKCore::Post(const std::string& url, Names::ServerName serverName, std::optional<Base::Bytes> rawData,
                   Http2::RequestCallBack callBack, const TextMap& headers, Http2::UploadProgress uploadProgress) {
    if (!UsesNativeBackEnd()) {
        return Http2::Post(url, serverName, std::move(rawData), std::move(callBack), headers,
                           std::move(uploadProgress));
    }
    NYX_LOG("User new network lib to post bytes." + url);
    NyxHttpManager::Instance().NyxRequest(url, serverName, Method::Post, ToValues(headers), std::move(rawData),
                                          ForwardText(std::move(callBack)));
}

void SDKCore::Get(const std::string& url, Names::ServerName serverName, Http2::RequestCallBack callBack,
                  const TextMap& headers) {
    Get(url, serverName, std::move(callBack), nullptr, nullptr, headers);
}

void SDKCore::Get(const std::string& url, Names::ServerName serverName, Http2::RequestCallBack callBack,
                  Http2::DownloadProgress downloadProgress, Http2::DownloadStreaming downloadStreaming,
                  const TextMap& headers) {
    if (!UsesNativeBackEnd()) {
        Http2::Get(url, serverName, std::move(callBack), std::move(downloadProgress), std::move(downloadStreaming),
                   headers);
        return;
    }
    NYX_LOG("User new network lib to get.");
    NyxHttpManager::Instance().NyxRequest(url, serverName, Method::Get, ToValues(headers), {},
                                          ForwardText(std::move(callBack)), nullptr,
                                          ForwardProgress(std::move(downloadProgress)));
}

void SDKCore::GetWithDownloadData(const std::string& url, Http2::DownloadDataCallBack callBack,
                                  Http2::DownloadProgress downloadProgress, Http2::DownloadStreaming downloadStreaming,
                                  const TextMap& headers, bool needReqId) {
    if (!UsesNativeBackEnd()) {
        return Http2::GetWithDownloadData(url, std::move(callBack), std::move(downloadProgress),
                                          std::move(downloadStreaming), headers);
    }
    NYX_LOG("User new network lib to get with download data.");
    NyxHttpManager::Instance().NyxRequest(url, Method::Get, ToValues(headers), {},
                                          Forward(std::move(callBack), &NyxHttpResponse::Data), nullptr,
                                          ForwardProgress(std::move(downloadProgress)), {}, needReqId);
}

} // namespace NYX
