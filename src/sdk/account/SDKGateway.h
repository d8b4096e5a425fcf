#pragma once

#include "base/Value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace NYX {

struct SDKCharacterInfo;

enum class SubmitCharacterType { RoleLogin = 1, CreateRole, RoleLevel };

/// The client of the gateway and the collector. Replies are handed on as they came. Main thread; every callback may be
/// empty.
class SDKGateway {
public:
    using GatewayCallback =
        std::function<void(bool success, const std::string& message, const std::optional<std::string>& content)>;

    /// A success is followed by the device report; any answer starts the heartbeat. Without `deviceID` the engine's is
    /// sent.
    static void CharacterAuthorize(const std::string& characterID, const std::string& scope, GatewayCallback callBack,
                                   bool needCharacterIDs = false, const std::optional<std::string>& deviceID = {});
    /// Authorises the character or, without one, creates one on the server.
    static void SwitchCharacter(const std::string& serverId, const std::string& characterId, GatewayCallback callBack);
    static void CharacterCreate(const std::string& accountID, const std::string& serverID, GatewayCallback callBack,
                                const std::string& metaInfo = {});
    /// By id or, without one, by name.
    static void CharacterList(const std::string& accountID, GatewayCallback callBack,
                              const std::string& accountName = {});
    static void CharacterQueryOrCreate(GatewayCallback callback, const Base::ValueMap& clientInfo = {});
    /// The characters of an account that is not the one logged in.
    static void BindCharacterList(const std::string& accountID, const std::string& accesstoken,
                                  GatewayCallback callBack, const std::string& accountName = {});
    /// Tells the distribution channel's SDK.
    static void SubmitCharacterInfo(SubmitCharacterType type, const SDKCharacterInfo& characterInfo);
    /// The reply sets the server clock.
    static void SendHeartBeatLog(const std::string& countryCode);

    static void GetEntrance(GatewayCallback callBack, const std::string& udid);
    static void GetClientConfig(const std::string& udid, GatewayCallback callback);

    /// These two serve any thread. Here a failure before sending is only logged.
    static void UploadLogInfo(const std::string& action, const std::string& code, const std::string& msg,
                              const std::string& platform, const std::string& commonParam, GatewayCallback callback);
    /// A success only when the collector says so.
    static void UploadBatchLog(const std::vector<Base::OrderedMap<std::string, std::string>>& paramDictList,
                               GatewayCallback callback);
};

} // namespace NYX
