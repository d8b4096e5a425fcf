#pragma once

#include "base/Value.h"
#include "sdk/core/http/Http2.h"

#include <optional>
#include <string>
#include <string_view>

namespace NYX {

/// The way by which every SDK service sends an HTTP request. Any thread.
///
/// The callback, which may be empty, runs once: on the main thread for a request that was sent, and before the call
/// returns for one that lacks its token or its service's address.
class SDKCore {
public:
    using Method = HttpMethod;

    static constexpr const char* JWTTokenKey = "Authorization";

    SDKCore() = delete;

    [[nodiscard]] static std::string CreateJWTToken(std::string_view token);
    /// Appends a fresh "nyxReqId", unless the URL has one.
    [[nodiscard]] static std::string ProcessUrl(const std::string& url, bool needReqId = true);

    /// Adds "client_id". The parameters of a Get or a Delete go into the query, those of the others into a form.
    static void NYXRequest(Names::ServerName name, const std::string& path, Method nameMethod, Base::ValueMap param,
                           Http2::RequestCallBack callBack, Base::ValueMap header = {}, bool needReqId = true);
    /// These two add the account's or the character's token as bearer.
    static void NYXAccountRequest(Names::ServerName name, const std::string& path, Method nameMethod,
                                  Base::ValueMap param, Http2::RequestCallBack callBack, Base::ValueMap header = {});
    static void NYXCharacterRequest(Names::ServerName name, const std::string& path, Method nameMethod,
                                    Base::ValueMap param, Http2::RequestCallBack callBack, Base::ValueMap headers = {});
    /// A character request through the fallback back end, without a request id. A method after Merge does nothing,
    /// not even call back.
    static void Request(Names::ServerName name, const std::string& path, Method nameMethod, Base::ValueMap param,
                        Http2::RequestCallBack callBack, Base::ValueMap header = {});

    // For full URLs: `serverName` only labels the statistics. The native back end reports no progress or fragments.
    static void Post(const std::string& url, Names::ServerName serverName, const TextMap& param,
                     Http2::RequestCallBack callBack);
    static void Post(const std::string& url, Names::ServerName serverName, const std::optional<std::string>& rawData,
                     Http2::RequestCallBack callBack, const TextMap& headers);
    static void Post(const std::string& url, Names::ServerName serverName, std::optional<Base::Bytes> rawData,
                     Http2::RequestCallBack callBack, const TextMap& headers, Http2::UploadProgress uploadProgress);
    static void Get(const std::string& url, Names::ServerName serverName, Http2::RequestCallBack callBack,
                    const TextMap& headers = {});
    static void Get(const std::string& url, Names::ServerName serverName, Http2::RequestCallBack callBack,
                    Http2::DownloadProgress downloadProgress, Http2::DownloadStreaming downloadStreaming,
                    const TextMap& headers);
    static void GetWithDownloadData(const std::string& url, Http2::DownloadDataCallBack callBack,
                                    Http2::DownloadProgress downloadProgress = {},
                                    Http2::DownloadStreaming downloadStreaming = {}, const TextMap& headers = {},
                                    bool needReqId = true);
};

} // namespace NYX
