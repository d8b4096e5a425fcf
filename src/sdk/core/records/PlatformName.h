#pragma once

#include "sdk/core/records/Platform.h"

#include <string_view>

namespace NYX::CommonUtil {

/// By name, in any case; Unknown when there is none. This reads back the names that the SDK stores and servers send.
/// A channel's login type is read by the stricter Login::ParsePlatform instead, since it may be a number and its
/// caller must tell a type it does not know from Unknown.
[[nodiscard]] Login::Platform GetPlatformFromType(std::string_view platformType);

} // namespace NYX::CommonUtil
