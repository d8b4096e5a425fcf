#pragma once

#include "base/OrderedMap.h"
#include "core/sdk/SDKBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace KVN {

class IAppInfoProvider;
class IPurchaseInfo;

/// The analytics module. It starts the back ends, turns each Trace call into one record for the cloud stream, and
/// passes a few business events on to the outside SDKs. Nothing reports whether a record arrived. Main thread.
class SDKStatistics final : public SDKBase, public ISDKContextChanged, public IApplicationPause {
public:
    using TextMap = Base::OrderedMap<std::string, std::string>;
    /// Sent as the attributes "attribute1", "attribute2" and so on. More than five draw an error line.
    using Args = std::vector<std::string>;

    void Init(const std::shared_ptr<ISDKContext>& context) override;
    void OnContextChanged(const std::shared_ptr<ISDKContext>& context) override;
    void OnApplicationPause(bool isPause) override;

    /// 32 hexadecimal digits; empty before the first session.
    [[nodiscard]] static const std::string& SessionID();
    /// Draws a new session id and sends the network facts under it.
    void StartLogSession();

    void TraceUserClick(std::string_view controlID, std::string_view fromPageID, std::string_view toPageID,
                        std::string_view businessName, const Args& args = {});
    void TraceInGameMail(std::string_view mailID, std::string_view mailType, std::string_view mailActionType,
                         std::string_view mailActionOwner, std::string_view mailSubObject, std::string_view sender,
                         std::string_view senderType, std::string_view receiver, std::string_view receiverType,
                         std::string_view activityId, std::string_view activityType, std::string_view content,
                         std::string_view attachment, TextMap rewardList, const Args& args = {});
    void TraceUserEvent(std::string_view evtName, std::string_view evtParam, const Args& args = {});
    /// A caller's "udid" or "game_version" replaces the module's own.
    void TraceApplicationLog(std::string_view eventName, const TextMap& jsonAttrs);
    void TraceApplicationLog(std::string_view evtName, std::string_view evtParam, const Args& args = {},
                             bool withDeviceInfo = false);
    /// A step of the first-time experience.
    void TraceUserFte(std::string_view eventId, std::string_view taskId, std::string_view taskType,
                      const Args& args = {});
    void TraceUserSetting(std::string_view beforeValue, std::string_view afterValue, const Args& args = {});
    void TraceClientNetWorkInfo();
    void TraceFps(std::string_view curQuality, std::string_view curStage, std::vector<int32_t> fpsList,
                  float fpsListDuration);
    static void TraceClientHttpRequest(std::string_view version, std::string_view scheme, std::string_view host,
                                       int port, std::string_view path, std::string_view method, int code,
                                       std::string_view errorMessage, std::string_view remoteAddress, int timeTotal,
                                       int timeNameLookUp, int timeConnect, int timeAppConnect, int timeStartTransfer);
    static void TraceClientTcpConnect(std::string_view connectionId, std::string_view reason, std::string_view scheme,
                                      std::string_view host, int port, std::string_view errorMessage,
                                      std::string_view remoteAddress, int timeNameLookUp, int timeConnect,
                                      int timeAppConnect, int timeStartTransfer);
    static void TraceClientTcpDisconnect(std::string_view connectionId, std::string_view reason,
                                         std::string_view errorMessage, int64_t duration);
    static void TraceClientHeartbeatLatency(std::string_view connectionId, int64_t heartBeatTimes, int64_t timeSum,
                                            int64_t timeMin, int64_t timeMax, int64_t timeP25, int64_t timeP50,
                                            int64_t timeP75, int64_t timeP99);

    // Events for the outside SDKs.
    /// A new user of this device.
    void TraceDNU();
    /// `count` is not sent.
    void TracePurchase(const IPurchaseInfo& info, int count);
    void TraceRetainPrediction(double value);
    void TraceLogin(const std::string& userID);

private:
    /// False, with nothing changed, for a context that is no IAppInfoProvider.
    static bool TakeProvider(const std::shared_ptr<ISDKContext>& context);
    /// Null until a context has been taken.
    static std::shared_ptr<IAppInfoProvider> Provider();
};

} // namespace KVN
