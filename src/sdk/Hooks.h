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

/// Every start of the SDK raises these two: for the account sync to begin, and for push to clear the icon's badge.
inline Base::Event<> SDKInitStarted;
inline Base::Event<> ClearBadgeNumber;
/// Hands minor protection the callback through which it sends the player out of the game.
inline Base::Event<const Login::ExitCallBack&> ExitCallBackChanged;

// The global channel's bridge.
/// The JSON text that fills SDKAuthParameterTool's table.
inline Base::Delegate<std::string()> GetGlobalConfig;
inline Base::Delegate<std::optional<std::string>(const std::string& key)> GetGlobalCustomParams;
inline Base::Delegate<std::string()> GetGlobalPayProvider;
/// A blank language clears the choice.
inline Base::Delegate<void(const std::string& language)> SetGlobalUiLanguage;

/// Registers the device for push once a character has logged in.
inline Base::Delegate<void()> PushAutoInit;

/// Filled by the integrations' Firebase gate. It calls back once, on any thread, with the identifier as the data.
inline Base::Delegate<void(OnNyxFinish<std::string> callback)> RequestFirebaseInstanceId;

} // namespace NYX::Hooks
