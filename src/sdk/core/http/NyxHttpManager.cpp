#include "sdk/core/http/NyxHttpManager.h"

#include "base/codec/Encoding.h"
#include "base/crypto/Random.h"
#include "base/text/Strings.h"
#include "platform/java/Proxy.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/NyxHttpRequest.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/DictObject.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

void Fail(const NyxHttpManager::NyxHttpResponseCallBack& callback, const std::string& message) {
    if (callback) {
        const NyxHttpResponse response(false, NyxHttpManager::HttpCodeNone, message);
        callback(&response);
    }
}

std::optional<std::string> EncodeForm(NyxHttpRequest& request, Base::ValueMap& headers) {
    const auto form = request.SelectFormImplementation();
    if (form) {
        form->PrepareRequest(request);
    }
    request.LoadHeaders(headers);
    return form ? std::optional(Base::ToBase64(form->GetData())) : std::nullopt;
}

/// In Base64; nothing when there is no body.
std::optional<std::string> EncodeBody(HttpMethod method, Base::ValueMap& headers, const Base::Value& param) {
    if (param.IsNull()) {
        return std::nullopt;
    }
    if (param.IsMap()) {
        NyxHttpRequest request;
        request.Method = method;
        for (const auto& [name, value] : param.AsMap()) {
            request.AddField(name, value.IsList() || value.IsMap() ? PlainJSON::Serialize(value) : Base::ToText(value));
        }
        return EncodeForm(request, headers);
    }
    if (auto* request = param.ObjectAs<NyxHttpRequest>()) {
        return EncodeForm(*request, headers);
    }
    if (param.IsText()) {
        return param.AsText();
    }
    if (param.IsBytes()) {
        return Base::ToBase64(param.AsBytes());
    }
    return Base::ToBase64(EncodeText(Base::ToText(param), TextEncoding::Ascii));
}

} // namespace

struct NyxHttpManager::Outgoing {
    std::string Description;
    NyxHttpResponseCallBack Callback;
    HttpStatsManager::HttpStatsRequest Stats;
    bool WantsUploadProgress;
    bool WantsDownloadProgress;
};

NyxHttpManager::NyxHttpManager()
    : m_ResponseProxy(Java::Listener(
          "com.nyx.network.OnHttpTextResponse", "onHttpTextResponse",
          [this](const std::string& reqId, const std::string& text) { OnHttpTextResponse(reqId, text); })),
      m_ProgressProxy(
          Java::Listener("com.nyx.network.OnHttpProgressChange", "onHttpProgressChange", [](Java::Arguments) {})) {}

NyxHttpManager& NyxHttpManager::Instance() {
    static Base::Immortal<NyxHttpManager> s_Instance;
    return *s_Instance;
}

bool NyxHttpManager::NyxRequest(const std::string& url, Names::ServerName serverName, HttpMethod method,
                                Base::ValueMap headers, const Base::Value& param, NyxHttpResponseCallBack callback,
                                const HttpProgressChange& uploadProgress, const HttpProgressChange& downloadProgress) {
    if (!callback) {
        callback = [](const NyxHttpResponse*) {}; // Only a request with a callback is counted in the statistics.
    }
    return NyxRequest(url, method, std::move(headers), param, std::move(callback), uploadProgress, downloadProgress,
                      Names::SharedInstance().ConvertServiceName(serverName));
}

bool NyxHttpManager::NyxRequest(const std::string& url, HttpMethod method, Base::ValueMap headers,
                                const Base::Value& param, NyxHttpResponseCallBack callback,
                                const HttpProgressChange& uploadProgress, const HttpProgressChange& downloadProgress,
                                const std::string& serverName, bool needReqId) {
    return Request(InflateCommonUrlParams(url, needReqId), method, InflateCommonHeaders(std::move(headers)), param,
                   std::move(callback), uploadProgress, downloadProgress, serverName);
}

bool NyxHttpManager::Request(const std::string& url, HttpMethod method, Base::ValueMap headers,
                             const Base::Value& param, NyxHttpResponseCallBack callback,
                             const HttpProgressChange& uploadProgress, const HttpProgressChange& downloadProgress,
                             const std::string& serverName) {
    std::shared_ptr<Outgoing> outgoing;
    try {
        const std::string methodName = Base::ToText(method);
        Base::ValueMap description{{"url", url}, {"method", methodName}};
        CreateParamsData(method, headers, param, description);
        for (auto& [name, value] : headers) {
            value = ConvertHeaderValue2String(value);
        }
        description.Set("headers", std::move(headers));
        outgoing =
            std::make_shared<Outgoing>(Outgoing{PlainJSON::Serialize(std::move(description)), callback,
                                                HttpStatsManager::CreateStatsRequest(url, methodName, serverName),
                                                bool(uploadProgress), bool(downloadProgress)});
        NYX_LOG("Use android network http request.{0} {1}", methodName, url);
        if (NyxThreadMgr::IsMainThread()) {
            GetAndroidNetworkManager(); // Here its failure can still be told to the caller.
        }
    } catch (const std::exception& error) {
        const std::string message = "Exception request android network http.e=" + Base::Describe(error);
        NYX_LOG(message);
        Fail(callback, message);
        return false;
    }
    NyxThreadMgr::RunInMainThread([this, outgoing] { HandOver(*outgoing); }, true);
    return true;
}

void NyxHttpManager::HandOver(const Outgoing& request) {
    const std::string reqId = Base::Guid::New().ToString();
    bool registered = false;
    try {
        if (const Java::Object& manager = GetAndroidNetworkManager()) {
            if (request.Callback) {
                AndroidRequestingHttp pending{request.Callback, request.Stats};
                pending.StatsRequest.OnStart();
                m_Pending.Edit([&](auto& all) { all.insert_or_assign(reqId, std::move(pending)); });
                registered = true;
            }
            const auto progress = [&](bool wanted) { return wanted ? m_ProgressProxy : Java::Object(); };
            manager.Call("nyxRequestTextHttp", reqId, request.Description,
                         registered ? m_ResponseProxy : Java::Object(), progress(request.WantsUploadProgress),
                         progress(request.WantsDownloadProgress));
            return;
        }
    } catch (const std::exception& error) {
        const std::string message = "Exception call nyxRequestTextHttp.e=" + Base::Describe(error);
        NYX_LOG(message);
        // A reply may have overtaken the failure.
        if (!registered || TakePending(reqId)) {
            NyxThreadMgr::RunInMainThread([callback = request.Callback, message] { Fail(callback, message); });
        }
        return;
    }
    NYX_LOG("Fail request android network http while androidJavaClass android network null.");
    Fail(request.Callback, "AndroidJavaClass android network null");
}

void NyxHttpManager::OnHttpTextResponse(const std::string& reqId, const std::string& responseDictText) {
    std::optional<AndroidRequestingHttp> pending = TakePending(reqId);
    if (!pending) {
        return;
    }
    std::optional<NyxHttpResponse> response = ParseResponse(responseDictText);
    HandleStatsRequestFinished(&pending->StatsRequest, response ? &*response : nullptr);
    NyxThreadMgr::RunInMainThread([callback = std::move(pending->Callback), response = std::move(response)] {
        callback(response ? &*response : nullptr);
    });
}

std::optional<NyxHttpManager::AndroidRequestingHttp> NyxHttpManager::TakePending(const std::string& reqId) {
    std::optional<AndroidRequestingHttp> pending;
    m_Pending.Edit([&](auto& all) {
        if (auto node = all.extract(reqId)) {
            pending = std::move(node.mapped());
        }
    });
    return pending;
}

std::string NyxHttpManager::UserAgent() {
    return "NYX/" + SessionSnapshot::Current()->SdkVersionNumber() + " (Android)";
}

Base::ValueMap NyxHttpManager::InflateCommonHeaders(Base::ValueMap headers) {
    const auto session = SessionSnapshot::Current();
    headers.TryAdd("User-Agent", Base::Replace(UserAgent(), "NYX/", "NYXNetwork/"));
    headers.TryAdd("udid", session->Udid);
    headers.TryAdd("Bundle-Id", Foundation::BundleIdentifier());
    headers.TryAdd("Device-Id", session->DeviceId);
    headers.TryAdd("NYX-App-Version", Foundation::AppVersion());
    headers.TryAdd("NYX-OS-Version", session->OSVersion);
    headers.TryAdd("NYX-Country-Code", session->CountryCode);
    headers.TryAdd("NYX-Language-Code", session->LanguageCode);
    headers.TryAdd("NYX-Device-Model", Foundation::GetDeviceModel());
    headers.TryAdd("NYX-Operating-System", Foundation::GetOperatingSystem());
    headers.TryAdd("NYX-Platform-Name", Foundation::PlatformName());
    headers.TryAdd("NYX-Device-VpnStatus", Base::ToText(GlobalUtil::sVPNConnectState.load()));
    return headers;
}

std::string NyxHttpManager::InflateCommonUrlParams(const std::string& url, bool needReqId) {
    return SDKCore::ProcessUrl(url, needReqId && !Base::IsBlank(url));
}

Base::ValueMap& NyxHttpManager::CreateParamsData(HttpMethod method, Base::ValueMap& headers, const Base::Value& param,
                                                 Base::ValueMap& paramsDict) {
    if (std::optional<std::string> body = EncodeBody(method, headers, param)) {
        paramsDict.Set(HttpParamsBytesKey, std::move(*body));
    }
    return paramsDict;
}

std::optional<NyxHttpResponse> NyxHttpManager::ParseResponse(std::string_view responseDictText) {
    std::optional<Base::ValueMap> members = CommonUtil::String2dict(responseDictText);
    if (!members) {
        return std::nullopt;
    }
    const DictObject<> reply(std::move(*members));
    const Base::ValueMap* headers = DictObject<>::GetDictionary("responseHeaders", nullptr, &reply);
    return NyxHttpResponse(reply.GetBool("success"), reply.GetInt("httpCode", HttpCodeNone), reply.GetString("message"),
                           headers ? std::optional(*headers) : std::nullopt,
                           DecodeHttpResponseBase64Bytes(reply.GetString("data")));
}

std::optional<Base::Bytes> NyxHttpManager::DecodeHttpResponseBase64Bytes(std::string_view inputBase64,
                                                                         std::optional<Base::Bytes> def) {
    try {
        return Base::IsBlank(inputBase64) ? std::move(def) : Base::FromBase64(inputBase64);
    } catch (const Base::FormatException& error) {
        NYX_LOG("Exception decode http response base64 bytes.e={0}", Base::Describe(error));
        return def;
    }
}

std::string NyxHttpManager::ConvertHeaderValue2String(const Base::Value& value, std::string def) {
    if (value.IsList()) {
        return value.AsList().empty() ? def : ConvertHeaderValue2String(value.AsList().front(), def);
    }
    return value.IsNull() ? def : Base::ToText(value);
}

void NyxHttpManager::HandleStatsRequestFinished(const HttpStatsManager::HttpStatsRequest* statsRequest,
                                                const NyxHttpResponse* rsp) {
    if (statsRequest && rsp) {
        statsRequest->OnFinish(rsp->HttpCode, rsp->Succeed ? "Succeed" : rsp->Message);
    } else if (statsRequest) {
        statsRequest->OnFinish(HttpCodeNone, "failed with code exception.");
    }
}

const Java::Object& NyxHttpManager::GetAndroidNetworkManager() {
    if (!m_NetworkManager) {
        m_NetworkManager = Java::New("com.nyx.network.NYXNetworkManager");
    }
    return m_NetworkManager;
}

} // namespace NYX
