#pragma once

#include "base/Bytes.h"
#include "sdk/services/files/SDKFileServer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace KVN {

/// The game's front over the SDK's file service: uploads a block of bytes under the environment and the content-check
/// provider chosen at start-up, and downloads a file by URL, through the fast CDN host unless asked otherwise. Main
/// thread; the service answers there.
class FileServer {
public:
    using Provider = NYX::SDKFileServer::FileCheckProvider;
    using Progress = std::function<void(int64_t done, int64_t total)>;
    using Failed = std::function<void(const std::string& message)>;
    using UploadSucceed = std::function<void(const std::string& visitUrl)>;
    using DownloadSucceed =
        std::function<void(const Base::Bytes& data, const std::string& second, const std::string& third)>;

    /// The application's start: "dev", "beta" or "gold", and the provider of its edition.
    static void Init(std::string env, Provider provider);

    /// Answers the overseas visit URL of the stored file; a reply of another shape answers neither callback.
    static void UploadData(const Base::Bytes& data, UploadSucceed onUploadSuccess, Failed onUploadFailed,
                           Progress onUploadProgress, const std::string& dataMIME, const std::string& fileName,
                           const std::string& dirPrefix);
    static void DownloadData(const std::string& downloadUrl, bool replaceUrlHost, DownloadSucceed onDownloadSucceed,
                             Failed onDownloadFailed, Progress onDownloadProgress);
    static void DownloadData(const std::string& downloadUrl, DownloadSucceed onDownloadSucceed, Failed onDownloadFailed,
                             Progress onDownloadProgress) {
        DownloadData(downloadUrl, true, std::move(onDownloadSucceed), std::move(onDownloadFailed),
                     std::move(onDownloadProgress));
    }

    /// The overseas visit URL in the file service's answer to an upload (empty when it is no text); nothing for an
    /// answer of another shape.
    [[nodiscard]] static std::optional<std::string> ReadVisitUrl(std::string_view content);

    [[nodiscard]] static const std::string& Env();
    [[nodiscard]] static Provider CheckProvider();
};

} // namespace KVN
