// The steps of a login that belong to minor protection, the games-services account sync and the real-name check.
// Each is empty until its owner fills it; an empty step behaves as a build without that feature would.
#pragma once

#include "base/Delegate.h"
#include "base/Value.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/login/Platform.h"
#include "sdk/login/ResultCode.h"

#include <functional>
#include <string>

namespace NYX::AccountSteps {

/// The check after a login whether the player may play now. Answers once; (true, 2000) lets the login go on, 2003 means
/// the player left the dialog. Empty: the login is refused with AUTH_UNKNOWN_ERROR.
inline Base::Delegate<void(OnNyxFinish<Base::Value> callBack)> CheckAuthedAntiAddiction;
/// Ends the periodic play-time check. Empty: there is none to end.
inline Base::Delegate<bool()> StopCheckTimer;
/// The game's exit callback that minor protection holds; may be empty.
inline Base::Delegate<Login::ExitCallBack()> AntiAddictionExitCallBack;

/// After an authorisation reply of a channel login that authorised the account.
inline Base::Delegate<void(Login::Platform platform)> OnAuthSuccess;
/// Before an anonymous login; calls `proceed` once it has reconciled the stored identity. Empty: proceeds at once.
inline Base::Delegate<void(std::function<void()> proceed)> OnAnonymousLoginEntered;
/// When the anonymous login is forgotten.
inline Base::Delegate<void()> OnLogout;

/// Whether the real-name state lets the player go on with this platform. Empty: it does.
inline Base::Delegate<void(Login::Platform platform, std::function<void(bool allowed)> answer)>
    CheckCertificationStatus;
/// The account's real-name state, for a mainland publication. Empty: answers a failure.
inline Base::Delegate<void(std::function<void(bool success, const std::string& message, const Base::Value& data)>)>
    GetRealNameInfo;

/// The partner's identity check after a character login, outside the mainland. Empty: it is off.
inline Base::Delegate<bool()> QuolbaRealNameIsEnabled;
inline Base::Delegate<void(std::function<void(bool verified)> done)> QuolbaRealNameCheckAndEnforce;

} // namespace NYX::AccountSteps
