#include "sdk/core/hotupdate/HotUpdateResVersionManager.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/hotupdate/HotUpdateLoader.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX {

using VersionInfo = HotUpdateResVersionManager::VersionInfo;

const std::string& VersionInfo::GetDownloadUrl() const {
    const auto& appInfo = SDKContext::Instance().appInfo;
    return appInfo && appInfo->IsPublishedOnMainland ? DownloadUrlCn : DownloadUrlEn;
}

std::optional<VersionInfo> VersionInfo::Parse(std::string_view json) {
    const Base::Value record = Base::IsBlank(json) ? Base::Value() : Base::Json::Parse(json);
    if (record.IsNull()) {
        return std::nullopt;
    }
    if (!record.IsMap()) {
        throw Base::InvalidDataException("The version record is not a JSON object.");
    }
    const auto text = [&](std::string_view name) {
        return Convert::ToText(Base::Json::MemberIgnoreCase(record, name)).value_or("");
    };
    return VersionInfo{text("Version"), text("DownloadUrlEn"), text("DownloadUrlCn")};
}

std::string HotUpdateResVersionManager::VersionFilePath() {
    return Engine::Application::PersistentDataPath() + VersionFileName;
}

Base::Task<std::optional<VersionInfo>> HotUpdateResVersionManager::GetCurrentResourceVersionAsync() {
    try {
        co_return co_await Base::RunOnThreadPool([path = VersionFilePath()] {
            return Base::File::Exists(path) ? VersionInfo::Parse(Base::File::ReadText(path)) : std::nullopt;
        });
    } catch (const std::exception& error) {
        NYX_ERROR("HotUpdateLoader Error reading version file: {0}", error.what());
        co_return std::nullopt;
    }
}

Base::Task<> HotUpdateResVersionManager::SaveResourceVersionAsync(std::string version) {
    co_await Base::SwitchToThreadPool();
    SaveResourceVersion(version);
}

void HotUpdateResVersionManager::SaveResourceVersion(const std::string& version) {
    try {
        const Base::ValueMap record{{"Version", version}, {"DownloadUrlEn", nullptr}, {"DownloadUrlCn", nullptr}};
        Base::KeptFile::Write(VersionFilePath(), Base::ToBytes(Base::Json::Write(record)));
    } catch (const std::exception& error) {
        NYX_ERROR("Error writing version file: {0}", error.what());
    }
}

} // namespace NYX
