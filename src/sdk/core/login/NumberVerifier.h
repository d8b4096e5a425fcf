#pragma once

#include "sdk/core/records/ResultCode.h"

namespace NYX::Login {

/// The operator SDK's operations of the one-click login that the account engine passes on to the game: the check of
/// the SIM card's own number and the closing of the operator's login page. The account engine finds the channel in the
/// registry and asks it for this interface, so that it names no channel. Main thread.
class NumberVerifier {
public:
    virtual ~NumberVerifier() = default;
    virtual void VerifySelfNumberToken(int timeout, LoginCallBack cb) = 0;
    virtual void CancelLogin(bool anim, LoginCallBack cb) = 0;
};

} // namespace NYX::Login
