/*
 * Times the SDK's own HTTP requests: a record keeps the request's details, OnStart stamps the
 * clock, and OnFinish hands everything to the stats cache.
 */
#include "sdk/core/collector/HttpStatsManager.h"

#include "sdk/core/UnixTime.h"
#include "sdk/core/collector/NetStats.h"

namespace NYX {

HttpStatsManager::HttpStatsRequest::HttpStatsRequest(std::string url, std::string method, std::string serverName)
    : m_Url(std::move(url)), m_Method(std::move(method)), m_ServerName(std::move(serverName)) {}

void HttpStatsManager::HttpStatsRequest::OnStart() {
    m_ReqMillis = CommonUtil::CurrentTimeMillis();
}

void HttpStatsManager::HttpStatsRequest::OnFinish(int32_t httpCode, const std::string& message) const {
    // Put takes the end time itself, so a late call lengthens the measured duration. Without
    // OnStart the start time is still 0.
    NetStats::CacheHelper::Shared().Put(m_Url, m_Method, m_ServerName, m_ReqMillis, httpCode, message);
}

HttpStatsManager::HttpStatsRequest HttpStatsManager::CreateStatsRequest(std::string url, std::string method,
                                                                        std::string serverName) {
    return {std::move(url), std::move(method), std::move(serverName)};
}

void HttpStatsManager::UploadFileIfNeed() {
    NetStats::UploadHelper::UploadFileIfNeed();
}

} // namespace NYX
