#pragma once

#include "base/async/Task.h"

#include <string>

namespace NYX::CommonUtil {

/// The first IPv4 address of the device's own host name, or the empty text.
[[nodiscard]] std::string GetIP();
/// The public address that SDKSettings' echo page shows, or the empty text when the page fails or shows no address.
Base::Task<std::string> GetCommunalIP();

} // namespace NYX::CommonUtil
