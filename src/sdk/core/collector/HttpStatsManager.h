#pragma once

#include <cstdint>
#include <string>

namespace NYX {

/// Measures the SDK's own HTTP traffic. A run writes its records to a file, which a later run sends. Any thread.
class HttpStatsManager {
public:
    /// The record of a request that is under way.
    class HttpStatsRequest {
    public:
        HttpStatsRequest(std::string url, std::string method, std::string serverName);

        void OnStart();
        /// Once. The code is 0 when no server answered.
        void OnFinish(int32_t httpCode, const std::string& message) const;

    private:
        std::string m_Url;
        std::string m_Method;
        std::string m_ServerName;
        int64_t m_ReqMillis = 0;
    };

    static constexpr const char* TAG = "HttpStats";

    [[nodiscard]] static bool Enable() noexcept { return true; }
    /// A request without a service name is not recorded.
    [[nodiscard]] static HttpStatsRequest CreateStatsRequest(std::string url, std::string method,
                                                             std::string serverName);
    /// Sends the files of earlier runs, three minutes from the first call.
    static void UploadFileIfNeed();
};

} // namespace NYX
