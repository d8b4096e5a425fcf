#pragma once

#include "sdk/core/records/ResultCode.h"
#include "sdk/core/util/Once.h"

namespace NYX::Login {

/// A login callback that passes on only its first answer. Any thread.
[[nodiscard]] inline LoginCallBack Once(LoginCallBack cb) {
    return NYX::Once(std::move(cb));
}

} // namespace NYX::Login
