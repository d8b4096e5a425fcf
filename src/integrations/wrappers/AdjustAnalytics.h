#pragma once

#include <string>

namespace KVN {

/// Install attribution. Events are named by their tokens, and are dropped before Init. Main thread only.
class AdjustAnalytics {
public:
    /// Once per run. Without settings it logs an error and stays uninitialised.
    static void Init(bool debugMode, const std::string& facebookAppID, const std::string& channelIdentifier);
    /// Android asks for no such permission.
    static void RequestTrackingAuthorization() noexcept {}

    static void TraceEvent(const std::string& name);
    static void TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue);
    /// An empty `parameterName` means no parameter.
    static void TraceEventAdjust(const std::string& name, const std::string& parameterName,
                                 const std::string& parameterValue);
    /// The price is reported as US dollars.
    static void TracePurchase(const std::string& name, float price);
    /// Every later event and session carries it.
    static void AddSessionCallbackParameter(const std::string& key, const std::string& value);

    /// The service's id of this device; empty, with an error logged, until the service has told it.
    [[nodiscard]] static std::string GetADID();
    static void OnApplicationPause(bool pause);
};

} // namespace KVN
