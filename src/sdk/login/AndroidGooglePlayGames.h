#pragma once

#include "platform/java/Object.h"
#include "sdk/core/ResultCallbacks.h"

#include <string>

namespace NYX {

/// A handle on the studio's Play Games sign-in wrapper. Its answers come on the main thread; code 2000 means success.
class AndroidGooglePlayGames {
public:
    /// Throws when the wrapper is missing.
    AndroidGooglePlayGames();

    /// Whether the player is signed in to Play Games. An empty callback is passed to Java as none.
    void CheckAuthenticated(OnNyxSDKFinish<std::string> callback) const;
    /// A one-time server auth code, as the data. The wrapper must have been initialised by the Play Games login.
    void RequestServerSideAccess(bool forceRefreshToken, OnNyxSDKFinish<std::string> callback) const;

private:
    Java::Object m_Java;
};

} // namespace NYX
