#pragma once

#include "base/async/Task.h"

#include <optional>
#include <string>
#include <string_view>

namespace NYX {

/// Keeps the version of the SDK's stored module in a file. Failures are logged, never thrown.
class HotUpdateResVersionManager {
public:
    /// The reply of the update check, and the content of the version file.
    struct VersionInfo {
        std::string Version;
        std::string DownloadUrlEn;
        std::string DownloadUrlCn;

        /// The one for this edition of the application.
        [[nodiscard]] const std::string& GetDownloadUrl() const;
        /// Nothing for a blank text and for null. Throws for anything else that is no such record.
        [[nodiscard]] static std::optional<VersionInfo> Parse(std::string_view json);
    };

    static constexpr const char* VersionFileName = "/nyx/hotupdate/resource_version.json";
    [[nodiscard]] static std::string VersionFilePath();

    static Base::Task<std::optional<VersionInfo>> GetCurrentResourceVersionAsync();
    static Base::Task<> SaveResourceVersionAsync(std::string version);
    /// As SaveResourceVersionAsync, on the calling thread.
    static void SaveResourceVersion(const std::string& version);
};

} // namespace NYX
