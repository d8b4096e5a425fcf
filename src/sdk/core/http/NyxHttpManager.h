#pragma once

#include "base/Immortal.h"
#include "base/Value.h"
#include "platform/engine/Guarded.h"
#include "platform/java/Object.h"
#include "sdk/core/collector/HttpStatsManager.h"
#include "sdk/core/http/HttpMethod.h"
#include "sdk/core/http/NyxHttpResponse.h"
#include "sdk/core/names/Names.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace NYX {

/// The HTTP back end over the Java network library. Any thread; callbacks run on the main thread.
///
/// A `param` is the body: null for none, a map or a shared NyxHttpRequest for a form, bytes, or a text that is
/// Base64 already. Of a header's list of values only the first is sent.
class NyxHttpManager {
public:
    /// The response is null when the library's reply cannot be read.
    using NyxHttpResponseCallBack = std::function<void(const NyxHttpResponse* response)>;
    /// Never called: the library does not say which request has made progress.
    using HttpProgressChange = std::function<void(int64_t complete, int64_t length, const Base::Value& extra)>;

    static constexpr int32_t HttpCodeNone = 0;
    static constexpr int32_t HttpCodeSucceed = 200;
    static constexpr const char* HttpParamsBytesKey = "paramsBytesBase64";

    [[nodiscard]] static NyxHttpManager& Instance();

    /// These two add the common headers and the request id.
    bool NyxRequest(const std::string& url, Names::ServerName serverName, HttpMethod method, Base::ValueMap headers,
                    const Base::Value& param, NyxHttpResponseCallBack callback,
                    const HttpProgressChange& uploadProgress = {}, const HttpProgressChange& downloadProgress = {});
    bool NyxRequest(const std::string& url, HttpMethod method, Base::ValueMap headers, const Base::Value& param,
                    NyxHttpResponseCallBack callback, const HttpProgressChange& uploadProgress = {},
                    const HttpProgressChange& downloadProgress = {}, const std::string& serverName = {},
                    bool needReqId = true);
    /// Sends the request as it is. False, after the callback has heard why, when it could not be handed on.
    bool Request(const std::string& url, HttpMethod method, Base::ValueMap headers, const Base::Value& param,
                 NyxHttpResponseCallBack callback, const HttpProgressChange& uploadProgress = {},
                 const HttpProgressChange& downloadProgress = {}, const std::string& serverName = {});

    /// "NYX/6.7.16 (Android)".
    [[nodiscard]] static std::string UserAgent();
    /// The caller's own headers stay.
    [[nodiscard]] static Base::ValueMap InflateCommonHeaders(Base::ValueMap headers);
    [[nodiscard]] static std::string InflateCommonUrlParams(const std::string& url, bool needReqId);
    /// Writes the body into the description; a form adds its headers to `headers`.
    static Base::ValueMap& CreateParamsData(HttpMethod method, Base::ValueMap& headers, const Base::Value& param,
                                            Base::ValueMap& paramsDict);
    [[nodiscard]] static std::optional<NyxHttpResponse> ParseResponse(std::string_view responseDictText);
    [[nodiscard]] static std::optional<Base::Bytes> DecodeHttpResponseBase64Bytes(std::string_view inputBase64,
                                                                                  std::optional<Base::Bytes> def = {});
    [[nodiscard]] static std::string ConvertHeaderValue2String(const Base::Value& value, std::string def = {});
    static void HandleStatsRequestFinished(const HttpStatsManager::HttpStatsRequest* statsRequest,
                                           const NyxHttpResponse* rsp);
    /// Main thread. Throws JavaException on a device without the library.
    const Java::Object& GetAndroidNetworkManager();

private:
    struct Outgoing;
    struct AndroidRequestingHttp {
        NyxHttpResponseCallBack Callback;
        HttpStatsManager::HttpStatsRequest StatsRequest;
    };

    friend class Base::Immortal<NyxHttpManager>;
    NyxHttpManager();

    void HandOver(const Outgoing& request);
    void OnHttpTextResponse(const std::string& reqId, const std::string& responseDictText);
    std::optional<AndroidRequestingHttp> TakePending(const std::string& reqId);

    Java::Object m_NetworkManager;
    const Java::Object m_ResponseProxy;
    const Java::Object m_ProgressProxy;
    Engine::Guarded<std::unordered_map<std::string, AndroidRequestingHttp>> m_Pending;
};

} // namespace NYX
