#pragma once

#include <string>

namespace NYX::CommonUtil {

/// The application's identifier as the device reports it; empty when it cannot be read.
[[nodiscard]] std::string GetBundleId();

} // namespace NYX::CommonUtil
