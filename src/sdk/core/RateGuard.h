#pragma once

#include <cstdint>
#include <string>

namespace NYX::CommonUtil {

/// True within `apiInvokeInterval` milliseconds of the last call under that name that was accepted; a refused call does
/// not move the window. Main thread only.
[[nodiscard]] bool IsApiInvokedTooQuick(const std::string& apiName, int64_t apiInvokeInterval);

} // namespace NYX::CommonUtil
