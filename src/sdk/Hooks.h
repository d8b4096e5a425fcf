// Where the SDK calls accounts, login channels, payments, chat, mail, push and files, which are not built yet.
// Each hook is a `inline Base::Delegate` or `Base::Event` that is empty until its owner fills it, and is listed in
// docs/architecture.md.
#pragma once

#include "base/Event.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/login/ResultCode.h"

#include <memory>
#include <optional>
#include <string>

namespace NYX {
struct SDKAuthInitparameter;
}

namespace NYX::Hooks {

/// Every start of the SDK raises it, for push to clear the icon's badge.
inline Base::Event<> ClearBadgeNumber;
/// The arguments with which the current login platform was initialised. Without them the device report is empty.
inline Base::Delegate<std::shared_ptr<SDKAuthInitparameter>()> CurrentAuthInitParameter;

/// Registers the device for push once a character has logged in.
inline Base::Delegate<void()> PushAutoInit;

/// Filled by the integrations' Firebase gate. It calls back once, on any thread, with the identifier as the data.
inline Base::Delegate<void(OnNyxFinish<std::string> callback)> RequestFirebaseInstanceId;

} // namespace NYX::Hooks
