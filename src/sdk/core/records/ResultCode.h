#pragma once

#include "base/Value.h"

#include <functional>
#include <string>

namespace NYX::Login {

/// How an operation of a login channel ended. The names are sent to the collector.
enum class ResultCode {
    OK = 1,
    Error,
    AntiAddiction,
    RejectPrivacyProtocol,
    MustUpdate,
    SwitchAccount,
    BackToGameLogin,
    ExitGame,
    Cancel,
};

/// `data` is an SDKAuthChannelUserInfo where the operation yields one, and else a text or nothing.
using LoginCallBack = std::function<void(ResultCode code, const std::string& msg, const Base::Value& data)>;
using ExitCallBack = std::function<void(ResultCode code, const std::string& msg)>;

} // namespace NYX::Login
