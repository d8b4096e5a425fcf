// Where the SDK calls accounts, login channels, payments, chat, mail, push and files, which are not built yet.
// Each hook is a `inline Base::Delegate` or `Base::Event` that is empty until its owner fills it, and is listed in
// docs/architecture.md.
#pragma once

#include "base/Event.h"
#include "sdk/login/ResultCode.h"

namespace NYX {
struct SDKAuthInitparameter;
}

namespace NYX::Hooks {

/// Every start of the SDK raises these two: for the account sync to begin, and for push to clear the icon's badge.
inline Base::Event<> SDKInitStarted;
inline Base::Event<> ClearBadgeNumber;
/// Hands minor protection the callback through which it sends the player out of the game.
inline Base::Event<const Login::ExitCallBack&> ExitCallBackChanged;
/// The arguments with which the current login platform was initialised. Without them the device report is empty.
inline Base::Delegate<std::shared_ptr<SDKAuthInitparameter>()> CurrentAuthInitParameter;

} // namespace NYX::Hooks
