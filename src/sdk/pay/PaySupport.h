// What the payment manager's sources share.
#pragma once

#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"

#include <memory>
#include <optional>
#include <string>

namespace NYX::PaySupport {

[[nodiscard]] inline UploadLogUtil& Collector() {
    return UploadLogUtil::Instance();
}

/// A reply body, or the empty text for none.
[[nodiscard]] inline std::string Text(const std::optional<std::string>& data) {
    return data.value_or("");
}

/// The game id, ":" and the game version; empty before the SDK has its app info.
[[nodiscard]] inline std::string SdkClientId() {
    const std::shared_ptr<SDKAppInfo> app = SDKContext::Instance().appInfo;
    return app ? app->ClientId() : std::string();
}

} // namespace NYX::PaySupport
