// The workings of HttpStatsManager.
#pragma once

#include "base/Immortal.h"
#include "base/Value.h"
#include "base/async/Task.h"
#include "base/time/DateTime.h"
#include "platform/engine/Guarded.h"
#include "sdk/core/runtime/RunState.h"

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace NYX::NetStats {

/// A request that has ended. Times are Unix milliseconds.
struct RequestData {
    std::string ServiceName;
    std::string Host;
    std::string Method;
    std::string Path;
    std::string SdkVersion;
    std::string Result;
    int32_t HttpCode = 0;
    int64_t ReqMilli = 0;
    int64_t RspMilli = 0;
    std::string UserAgent;

    /// Nothing without a service name or a well-formed URL.
    [[nodiscard]] static std::optional<RequestData> Create(const std::string& url, const std::string& method,
                                                           const std::string& serviceName, int64_t reqMillis,
                                                           int32_t httpCode, const std::string& result);
    [[nodiscard]] static std::string GetUserAgent() { return "p_Android"; }
    [[nodiscard]] std::string ToJson() const;
    [[nodiscard]] std::string ToString() const;
};

/// Queues records and appends them, as lines of JSON, to this run's file. Any thread.
class CacheHelper {
public:
    static constexpr int32_t AllowMaxCollectCount = 10000;
    static constexpr size_t MaxMemoryCacheCount = 20;
    static constexpr std::array<std::string_view, 4> BlackApiList{"/sdklog/upload", "/sdklog/batchupload", "/upload",
                                                                  "/upload/new"};

    [[nodiscard]] static CacheHelper& Shared();
    /// The time of its first use, in Unix milliseconds.
    [[nodiscard]] static const std::string& CurProcessStatsFileName();
    [[nodiscard]] static bool CheckBlackList(std::string_view apiPath);
    /// Creates the folder.
    [[nodiscard]] static std::string GetCacheFilePath();

    void Put(const std::string& url, const std::string& method, const std::string& serviceName, int64_t reqMillis,
             int32_t httpCode, const std::string& resultMsg);
    /// Writes up to MaxMemoryCacheCount records, at most once a second, on the calling thread unless that is the main
    /// thread.
    Base::Task<> WriteToFileIfNeed();
    /// Writes every record that waits before it returns, however lately the last write was: the system may end a
    /// process in the background without another word.
    void OnBackgroundChanged(const Base::ValueList& objects);

private:
    friend class Base::Immortal<CacheHelper>;
    CacheHelper();

    /// Writes up to `most` of the records that wait. One writer at a time: each reads the file and writes it whole.
    void Write(size_t most = MaxMemoryCacheCount);

    /// What this run has collected and not yet written.
    struct Collected {
        std::atomic<int64_t> Count = 0;
        Base::DateTime LastWriteTime; // The writer's own.
        Engine::Guarded<std::deque<RequestData>> Queue;
    };

    std::atomic<bool> m_IsWriting = false;
    std::mutex m_WriteMutex;
    RunState<Collected> m_Collected;
};

/// Sends the files of earlier runs to the collector. Any thread.
class UploadHelper {
public:
    using UploadCallBack = std::function<void(bool delivered)>;

    /// Once per run.
    static void UploadFileIfNeed();
    /// The callback always runs. The task then fails if there was no connection, or the reply lacks "success".
    static Base::Task<> UploadFile(std::string filePath, UploadCallBack callBack);
    static Base::Task<> Upload(std::string filePath, std::string uploadUrl, UploadCallBack callBack);
};

} // namespace NYX::NetStats
