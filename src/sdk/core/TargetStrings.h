#pragma once

#include <string>

namespace NYX::CommonUtil {

// Texts that are the same in every run: stored files, keys and the chat domain are named with them.
[[nodiscard]] std::string GenerateTargetString();
[[nodiscard]] std::string GenerateLowTargetString();
[[nodiscard]] std::string GenerateFullTargetString();

} // namespace NYX::CommonUtil
