// The three login steps that the account engine hands to minor protection and to the games-services account sync.
// `ConnectAccountSteps` fills them at start; the login's tests put their own in to drive a login through each answer
// those subsystems can give. An empty step behaves as a build without that feature would.
#pragma once

#include "base/Delegate.h"
#include "base/Value.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/records/Platform.h"

namespace NYX::AccountSteps {

/// The check after a login whether the player may play now. Answers once; (true, 2000) lets the login go on, 2003 means
/// the player left the dialog. Empty: the login is refused with AUTH_UNKNOWN_ERROR.
inline Base::Delegate<void(OnNyxFinish<Base::Value> callBack)> CheckAuthedAntiAddiction;
/// Ends the periodic play-time check. Empty: there is none to end.
inline Base::Delegate<bool()> StopCheckTimer;

/// After an authorisation reply of a channel login that authorised the account.
inline Base::Delegate<void(Login::Platform platform)> OnAuthSuccess;

} // namespace NYX::AccountSteps
