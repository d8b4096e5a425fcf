#pragma once

#include "sdk/core/records/Platform.h"

#include <string_view>

namespace NYX::CommonUtil {

/// By name, in any case; Unknown when there is none.
[[nodiscard]] Login::Platform GetPlatformFromType(std::string_view platformType);

} // namespace NYX::CommonUtil
