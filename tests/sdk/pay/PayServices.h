#pragma once

#include "sdk/core/SDKAppInfo.h"

#include <string>

namespace Testing {

/// Points the SDK, as the application `app`, at the local services at `url`, as discovery names them, and makes
/// `token` the character token of character 1001 on server 1; false when discovery failed. The pump runs from then on.
[[nodiscard]] bool ConnectToPayServices(NYX::SDKAppInfo app, const std::string& url, const std::string& token);

} // namespace Testing
