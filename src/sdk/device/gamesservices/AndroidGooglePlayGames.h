#pragma once

#include "base/Value.h"
#include "platform/java/Object.h"
#include "sdk/core/ResultCallbacks.h"

#include <string>

namespace NYX {

/// A handle on the studio's Play Games sign-in wrapper. Its answers come on the main thread; code 2000 means success.
class AndroidGooglePlayGames {
public:
    /// Throws when the wrapper is missing.
    AndroidGooglePlayGames();

    /// Starts the wrapper with its arguments as a JSON object; none sends null.
    void Init(const std::optional<Base::ValueMap>& initArgs, OnNyxSDKFinish<std::string> callback) const;
    /// The signed-in player, as JSON text with the player id under "id".
    void LoadCurrentPlayer(OnNyxSDKFinish<std::string> callback) const;
    /// A server auth code, then the player: the data holds "token" and "id". The player's load decides the outcome;
    /// without a code the data is empty.
    void Login(OnNyxSDKFinish<Base::ValueMap> callback) const;

    /// Whether the player is signed in to Play Games. An empty callback is passed to Java as none.
    void CheckAuthenticated(OnNyxSDKFinish<std::string> callback) const;
    /// A one-time server auth code, as the data. The wrapper must have been initialised by the Play Games login.
    void RequestServerSideAccess(bool forceRefreshToken, OnNyxSDKFinish<std::string> callback) const;

private:
    Java::Object m_Java;
};

} // namespace NYX
