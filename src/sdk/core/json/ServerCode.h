#pragma once

#include "sdk/core/Codes.h"

namespace NYX::CommonUtil {

/// The SDK code for an error code that a reply carries: every server code is a general failure.
[[nodiscard]] constexpr int ConvertServerCode(int /*serverCode*/) noexcept {
    return Codes::CODE_FAIL;
}

} // namespace NYX::CommonUtil
