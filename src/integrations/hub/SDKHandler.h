#pragma once

#include "base/Value.h"
#include "base/async/Task.h"
#include "integrations/hub/Providers.h"
#include "sdk/core/records/ResultCode.h"
#include "sdk/core/util/ADPermissionType.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace KVN {

class SDKStatistics;

/// The application's way to every outside SDK and to the platform SDK. Main thread. Before Init, a call that needs a
/// module is dropped with a log line.
class SDKHandler {
public:
    /// Registers and initialises the modules, then starts the platform SDK. The context must be an IAppInfoProvider;
    /// otherwise this throws, having changed nothing.
    static void Init(std::shared_ptr<ISDKContext> context);
    /// Tells the modules. An ads module that exists already keeps its user id.
    static void SetContext(std::shared_ptr<ISDKContext> context);
    /// Waits for the platform SDK's start, then has Entrance obtain its record. After a failed start it begins another
    /// and fails with SDK::EntranceTimeOutException, so that the caller's retry waits for that one.
    static Base::Task<> RequestEntrance();
    static void SetExitCallback(const NYX::Login::ExitCallBack& callBack);
    static void SetLogoutCallback(std::function<void()> callback);

    /// Null before Init.
    [[nodiscard]] static std::shared_ptr<SDKStatistics> Statistics();
    /// The analytics module's application log, for callers that may run before Init.
    static void TraceApplicationLog(const std::string& evtName, const std::string& evtParam);

    static void SetFirebaseConsent(NYX::Utils::ADPermissionType permissions);
    static void LogFirebaseEvent(const std::string& name);
    static void LogFirebaseEvent(const std::string& name, const IPurchaseInfo& info);
    static void SetFirebaseUserEmail(const std::string& email);
    static Base::Task<std::string> GetFirebaseInstanceIDAsync(Base::CancellationToken ct = {});

    static void FirebaseCrashlyticsLog(const std::string& msg);
    static void FirebaseCrashlyticsLogException(const std::exception& exception);
    static void FirebaseCrashlyticsLogException(const std::string& msg);
    static void SetFirebaseCrashlyticsCustomKey(const std::string& key, const std::optional<std::string>& value);

    static void LogFacebookEvent(const std::string& name);
    static void LogFacebookEvent(const std::string& name, const std::string& parameterName,
                                 const Base::Value& parameterValue);
    static void LogFacebookPurchase(const IPurchaseInfo& info);
    [[nodiscard]] static std::string FacebookAppId();

    /// Creates the edition's rewarded-ads module, once.
    static void InitMaxAds();
    [[nodiscard]] static bool IsMaxAdsReady();
    /// Without a module the callback hears -1 at once.
    static void ShowMaxAds(std::function<void(int)> callback);
    [[nodiscard]] static bool IsMaxAdsPlaying();
    static void SetMaxAdsUserID(const std::string& userID);
    /// Only the overseas module has a unit to set.
    static void SetMaxAdsUnitID(const std::string& unitID);

    /// Voice recording. Format 0 is AAC. The callbacks run on a thread of the device.
    static void
    StartRecording(const std::string& path, int format, std::function<void(float)> volumeCallback,
                   std::function<void(bool success, const std::string& message, float seconds)> finishCallback);
    static void StopRecording();
    [[nodiscard]] static bool IsRecording();
    static void PlayRecording(const std::string& path, std::function<void()> onFinish);
    static void StopPlaying();
};

} // namespace KVN
