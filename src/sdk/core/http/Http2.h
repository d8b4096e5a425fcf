#pragma once

#include "base/Bytes.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/http/HttpMethod.h"
#include "sdk/core/names/Names.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace NYX {

class FallbackRequest;

/// The HTTP back end that runs inside the application, and the home of the SDK's request callbacks. Main thread.
/// A request that is refused or malformed is reported before the call returns.
class Http2 {
public:
    /// There is no body when none came; the native back end counts an empty one as none.
    using RequestCallBack =
        std::function<void(bool success, const std::string& message, const std::optional<std::string>& data)>;
    using DownloadDataCallBack =
        std::function<void(bool success, const std::string& message, const std::optional<Base::Bytes>& data)>;
    using DownloadProgress = std::function<void(int64_t downloaded, int64_t length)>;
    using UploadProgress = std::function<void(int64_t uploaded, int64_t length)>;
    using DownloadStreaming = std::function<void(Base::ByteView fragment, int32_t length)>;

    /// The caller adds the body and sends. Null for a bad URL, and for one that was asked for in the last 100 ms.
    static std::shared_ptr<FallbackRequest> CreateRequest(const std::string& url, Names::ServerName serverName,
                                                          HttpMethod method, RequestCallBack callBack);

    static void Post(const std::string& url, Names::ServerName serverName, const TextMap& param,
                     RequestCallBack callBack);
    static void Post(const std::string& url, Names::ServerName serverName, const std::optional<std::string>& rawData,
                     RequestCallBack callBack, const TextMap& headers);
    static void Post(const std::string& url, Names::ServerName serverName, std::optional<Base::Bytes> rawData,
                     RequestCallBack callBack, const TextMap& headers, UploadProgress uploadProgress);

    static std::shared_ptr<FallbackRequest> Get(const std::string& url, Names::ServerName serverName,
                                                RequestCallBack callBack, const TextMap& headers = {});
    /// Fragments of a successful reply that go to `downloadStreaming` are not kept for `callBack`.
    static std::shared_ptr<FallbackRequest> Get(const std::string& url, Names::ServerName serverName,
                                                RequestCallBack callBack, DownloadProgress downloadProgress,
                                                DownloadStreaming downloadStreaming, const TextMap& headers);
    /// Neither limited in rate nor counted in the statistics.
    static void GetWithDownloadData(const std::string& url, DownloadDataCallBack callBack,
                                    DownloadProgress downloadProgress = {}, DownloadStreaming downloadStreaming = {},
                                    const TextMap& headers = {});

    /// False for no request.
    static bool InflateGlobalHeaders(FallbackRequest* request);
};

} // namespace NYX
