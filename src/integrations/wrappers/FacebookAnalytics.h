#pragma once

#include "base/Value.h"

#include <functional>
#include <string>

namespace SDK {

class FacebookUtility {
public:
    /// Picks the app that the manifest names and starts Facebook. If it runs already, `onInit` is called at once.
    static void InitFacebook(std::function<void()> onInit);
    /// An index outside the list of app ids is logged and changes nothing.
    static void TrySetSelectedAppIndex(int index);
};

} // namespace SDK

namespace KVN {

class IPurchaseInfo;

/// App events for Facebook, which are dropped before Init. Main thread only.
class FacebookAnalytics {
public:
    static void Init(bool debugMode);
    /// Empty before Facebook has been started.
    [[nodiscard]] static std::string AppID();

    static void LogEvent(const std::string& name);
    static void TraceEvent(const std::string& name, const std::string& parameterName,
                           const Base::Value& parameterValue);
    static void TracePurchase(const IPurchaseInfo& info);
};

} // namespace KVN
