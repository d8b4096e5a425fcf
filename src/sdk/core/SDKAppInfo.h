#pragma once

#include "base/time/TimeSpan.h"
#include "sdk/core/records/FileServerConfig.h"

#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// The service environment. The names are sent to the name service.
enum class Env { gold, beta, dev };

/// The parameters with which the game starts the SDK.
struct SDKAppInfo {
    std::string GameId;
    std::string GameVersion;
    std::string ClientKey;
    NYX::Env Env = NYX::Env::gold;
    /// Base addresses of the name service, in order of preference.
    std::string NameAddress;
    std::string NameAddress2;
    std::string NameAddress3;
    std::vector<std::string> CDNUrls;
    bool IsPublishedOnMainland = false;
    std::string WindowsBundleId;
    std::optional<NYX::FileServerConfig> FileServerConfig;
    /// Zero means none.
    Base::TimeSpan InitTimeOut;

    [[nodiscard]] std::string ClientId() const { return GameId + ":" + GameVersion; }
};

} // namespace NYX
