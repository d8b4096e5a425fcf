#include "sdk/core/http/Http2.h"

#include "base/text/Strings.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/collector/HttpStatsManager.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/http/FallbackRequest.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/RunState.h"

#include <unordered_map>

namespace NYX {
namespace {

using States = FallbackRequest::States;

constexpr int64_t MinIntervalMillis = 100;
constexpr const char* SuccessMessage = "Request success";
constexpr const char* TooSoonMessage = "error : less than 0.1s since the last request";

template <class Callback, class Data = std::nullopt_t>
void Report(const Callback& callBack, bool success, const std::string& message, Data data = std::nullopt) {
    if (callBack) {
        callBack(success, message, std::move(data));
    }
}

template <class Callback>
bool CheckUrl(const std::string& url, const Callback& callBack) {
    const bool valid = url.starts_with("http");
    if (!valid) {
        Report(callBack, false, "error : url error -> url = " + url);
    }
    return valid;
}

/// A refused attempt counts as one too. Run state, as the times are of the run's clock.
bool IsTooSoon(const std::string& url) {
    static RunState<std::unordered_map<std::string, int64_t>> s_LastAttempts;
    const int64_t now = CommonUtil::CurrentTimeMillis();
    // A clock that was set back must not refuse an address until it has caught up.
    std::erase_if(*s_LastAttempts, [&](const auto& attempt) {
        return now < attempt.second || now - attempt.second >= MinIntervalMillis;
    });
    return !s_LastAttempts->insert_or_assign(url, now).second;
}

void RecordState(HttpStatsManager::HttpStatsRequest& stats, const FallbackRequest& request) {
    switch (request.State()) {
    case States::Initial:
        return;
    case States::Processing:
        return stats.OnStart();
    case States::Finished:
        return stats.OnFinish(request.Response->StatusCode,
                              request.Response->IsSuccess() ? "Succeed" : request.Response->Message);
    case States::Error:
        return stats.OnFinish(0, "Error:");
    case States::Aborted:
        return stats.OnFinish(0, "RequestAborted");
    case States::ConnectionTimedOut:
        return stats.OnFinish(0, "ConnectionTimeout!");
    case States::TimedOut:
        return stats.OnFinish(0, "RequestTimeout");
    }
}

void ReportText(const Http2::RequestCallBack& callBack, FallbackRequest& request) {
    if (!request.Response) {
        return Report(callBack, false, request.FailureMessage());
    }
    FallbackResponse& response = *request.Response;
    std::string text = response.DataAsText();
    response.Data = {};
    Report(callBack, response.IsSuccess(),
           response.IsSuccess() ? SuccessMessage : "Request failed: " + response.Message, std::move(text));
}

void ReportBytes(const Http2::DownloadDataCallBack& callBack, FallbackRequest& request) {
    if (!request.Response) {
        Report(callBack, false, request.FailureMessage());
    } else if (request.Response->IsSuccess()) {
        Report(callBack, true, SuccessMessage, std::move(request.Response->Data));
    } else {
        Report(callBack, false, request.Response->DataAsText());
    }
}

void Send(FallbackRequest& request, const TextMap& headers) {
    for (const auto& [name, value] : headers) {
        request.SetHeader(name, value);
    }
    request.Send();
}

std::string CreationFailure(const std::exception& error) {
    return std::string("CreateRequest has exception:") + error.what();
}

} // namespace

std::shared_ptr<FallbackRequest> Http2::CreateRequest(const std::string& url, Names::ServerName serverName,
                                                      HttpMethod method, RequestCallBack callBack) {
    if (!CheckUrl(url, callBack)) {
        return nullptr;
    }
    if (IsTooSoon(url)) {
        NYX_LOG("create httpRequest {0}", TooSoonMessage);
        Report(callBack, false, TooSoonMessage);
        return nullptr;
    }
    try {
        auto request = std::make_shared<FallbackRequest>(url, method, std::bind_front(ReportText, callBack));
        request->OnStateChanged = std::bind_front(
            RecordState, HttpStatsManager::CreateStatsRequest(url, Base::ToText(method),
                                                              Names::SharedInstance().ConvertServiceName(serverName)));
        InflateGlobalHeaders(request.get());
        return request;
    } catch (const std::exception& error) {
        Report(callBack, false, CreationFailure(error), std::string());
        return nullptr;
    }
}

void Http2::Post(const std::string& url, Names::ServerName serverName, const TextMap& param, RequestCallBack callBack) {
    const auto request = CreateRequest(url, serverName, HttpMethod::Post, std::move(callBack));
    if (!request) {
        return;
    }
    for (const auto& [name, value] : param) {
        if (!Base::IsBlank(name)) {
            request->AddField(name, value);
        }
    }
    request->Send();
}

void Http2::Post(const std::string& url, Names::ServerName serverName, const std::optional<std::string>& rawData,
                 RequestCallBack callBack, const TextMap& headers) {
    Post(url, serverName, rawData ? std::optional(Base::ToBytes(*rawData)) : std::nullopt, std::move(callBack), headers,
         nullptr);
}

void Http2::Post(const std::string& url, Names::ServerName serverName, std::optional<Base::Bytes> rawData,
                 RequestCallBack callBack, const TextMap& headers, UploadProgress uploadProgress) {
    if (const auto request = CreateRequest(url, serverName, HttpMethod::Post, std::move(callBack))) {
        request->RawData = std::move(rawData);
        request->OnUploadProgress = std::move(uploadProgress);
        Send(*request, headers);
    }
}

std::shared_ptr<FallbackRequest> Http2::Get(const std::string& url, Names::ServerName serverName,
                                            RequestCallBack callBack, const TextMap& headers) {
    return Get(url, serverName, std::move(callBack), nullptr, nullptr, headers);
}

std::shared_ptr<FallbackRequest> Http2::Get(const std::string& url, Names::ServerName serverName,
                                            RequestCallBack callBack, DownloadProgress downloadProgress,
                                            DownloadStreaming downloadStreaming, const TextMap& headers) {
    const auto request = CreateRequest(url, serverName, HttpMethod::Get, std::move(callBack));
    if (request) {
        request->OnDownloadProgress = std::move(downloadProgress);
        request->OnStreamingData = std::move(downloadStreaming);
        Send(*request, headers);
    }
    return request;
}

void Http2::GetWithDownloadData(const std::string& url, DownloadDataCallBack callBack,
                                DownloadProgress downloadProgress, DownloadStreaming downloadStreaming,
                                const TextMap& headers) {
    if (!CheckUrl(url, callBack)) {
        return;
    }
    std::shared_ptr<FallbackRequest> request;
    try {
        request = std::make_shared<FallbackRequest>(url, HttpMethod::Get, std::bind_front(ReportBytes, callBack));
    } catch (const Base::FormatException& error) {
        return Report(callBack, false, CreationFailure(error));
    }
    InflateGlobalHeaders(request.get());
    request->OnDownloadProgress = std::move(downloadProgress);
    request->OnStreamingData = std::move(downloadStreaming);
    Send(*request, headers);
}

bool Http2::InflateGlobalHeaders(FallbackRequest* request) {
    if (!request) {
        return false;
    }
    const auto add = [&](const std::string& name, const std::string& value) {
        if (!request->HasHeader(name)) {
            request->AddHeader(name, value);
        }
    };
    const auto session = SessionSnapshot::Current();
    if (!Base::IsBlank(session->Udid)) {
        add("udid", session->Udid);
    }
    add("Bundle-Id", CommonUtil::GetBundleId());
    add("Device-Id", session->DeviceId);
    return true;
}

} // namespace NYX
