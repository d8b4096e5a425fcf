#pragma once

#include "sdk/core/records/ResultCode.h"

#include <atomic>
#include <memory>

namespace NYX::Login {

/// A callback that passes on only its first answer, for outside SDKs that may answer a request twice. Copies share
/// the one answer. Any thread.
[[nodiscard]] inline LoginCallBack Once(LoginCallBack cb) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    return [cb = std::move(cb), answered](ResultCode code, const std::string& msg, const Base::Value& data) {
        if (!answered->exchange(true) && cb) {
            cb(code, msg, data);
        }
    };
}

} // namespace NYX::Login
