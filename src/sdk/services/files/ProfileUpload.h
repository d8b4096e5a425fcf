#pragma once

#include "sdk/services/files/SDKFileServer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace NYX::ProfileUpload {

/// How the picker crops and shrinks the picture.
struct ProfileFileTailor {
    std::optional<std::string> type = "circle";
    int32_t width = 128;
    int32_t quality = 80;
    /// In bytes.
    int32_t size = 51200;

    [[nodiscard]] const std::optional<std::string>& Type() const noexcept { return type; }
    [[nodiscard]] int32_t Width() const noexcept { return width; }
    [[nodiscard]] int32_t Quality() const noexcept { return quality; }
    [[nodiscard]] int32_t Size() const noexcept { return size; }
};

/// The picture the picker hands back, and whether it is then uploaded.
struct ProfileFileConfig {
    SDKFileServer::CompressType compressType = SDKFileServer::CompressType::Compress;
    SDKFileServer::FileUploadType uploadType = SDKFileServer::FileUploadType::Upload;
    std::optional<std::string> authorities;
    std::optional<std::string> mime = "image/jpeg";
    std::shared_ptr<ProfileFileTailor> tailor;

    [[nodiscard]] SDKFileServer::CompressType CompressType() const noexcept { return compressType; }
    [[nodiscard]] SDKFileServer::FileUploadType UploadType() const noexcept { return uploadType; }
    [[nodiscard]] const std::optional<std::string>& Authorities() const noexcept { return authorities; }
    [[nodiscard]] const std::optional<std::string>& Mime() const noexcept { return mime; }
    [[nodiscard]] const std::shared_ptr<ProfileFileTailor>& Tailor() const noexcept { return tailor; }

    /// The form the picker reads: "compressType" and "uploadType" as numbers, then "authorities", "mime" and "tailor"
    /// (null without one).
    [[nodiscard]] std::string ToJson() const;
};

/// The settings of one profile-picture flow. The directory texts travel with it but are not used.
class UserProfileConfig {
public:
    [[nodiscard]] SDKFileServer::FileCheckType CheckType() const noexcept { return m_CheckType; }
    void SetCheckType(SDKFileServer::FileCheckType value) noexcept { m_CheckType = value; }
    [[nodiscard]] const std::string& DirPrefix() const noexcept { return m_DirPrefix; }
    void SetDirPrefix(std::string value) { m_DirPrefix = std::move(value); }
    /// The Java class of the game's main activity, whose static "currentActivity" the picker is opened from.
    [[nodiscard]] const std::optional<std::string>& AndroidMainActivityFullName() const noexcept {
        return m_AndroidMainActivityFullName;
    }
    void SetAndroidMainActivityFullName(std::optional<std::string> value) {
        m_AndroidMainActivityFullName = std::move(value);
    }
    [[nodiscard]] const SDKFileServer::CheckProviders& CheckProviderList() const noexcept { return m_Providers; }
    void SetCheckProviderList(SDKFileServer::CheckProviders value) { m_Providers = std::move(value); }
    [[nodiscard]] const std::shared_ptr<ProfileFileConfig>& FileConfig() const noexcept { return m_FileConfig; }
    void SetFileConfig(std::shared_ptr<ProfileFileConfig> value) { m_FileConfig = std::move(value); }
    [[nodiscard]] const std::optional<std::string>& CustomDir() const noexcept { return m_CustomDir; }
    void SetCustomDir(std::optional<std::string> value) { m_CustomDir = std::move(value); }

private:
    SDKFileServer::FileCheckType m_CheckType = SDKFileServer::FileCheckType::NoCheck;
    std::string m_DirPrefix;
    std::optional<std::string> m_AndroidMainActivityFullName;
    std::shared_ptr<ProfileFileConfig> m_FileConfig;
    SDKFileServer::CheckProviders m_Providers = std::vector<SDKFileServer::FileCheckProvider>();
    std::optional<std::string> m_CustomDir;
};

} // namespace NYX::ProfileUpload
