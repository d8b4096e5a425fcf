#pragma once

#include "base/async/Task.h"
#include "sdk/core/util/ADPermissionType.h"

#include <memory>
#include <string>

namespace Vendors {
struct FirebaseApp;
}

namespace KVN {

class IPurchaseInfo;

/// Events for Firebase, which are dropped until it is up. Main thread only.
class FirebaseAnalytics {
public:
    using Permissions = NYX::Utils::ADPermissionType;

    static void Init(bool debugMode);
    /// Null until Firebase is up.
    [[nodiscard]] static std::shared_ptr<const Vendors::FirebaseApp> FirebaseApp();
    [[nodiscard]] static bool DebugModeFirebase();
    static void SetDebugModeFirebase(bool debugMode);

    /// Firebase hears the first consent of an installation only; later ones show in the instance id's suffix.
    static void SetConsent(Permissions permissions);
    /// The id, followed by "##" and the consent flags once there are any. A failure, or two seconds without an
    /// answer, leaves the id empty.
    static Base::Task<std::string> GetFirebaseInstanceID(Base::CancellationToken cancellationToken = {});

    static void TraceEvent(const std::string& name);
    static void TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue);
    static void TraceEvent(const std::string& name, const IPurchaseInfo& info);
    /// One event for each of `count` items.
    static void TracePurchase(const std::string& eventName, const std::string& currency, float price, int count);
    /// Android has no such measurement.
    static void InitiateOnDeviceConversionMeasurementWithEmailAddress(const std::string& /*emailAddress*/) noexcept {}

    static void Log(const std::string& msg);
    [[nodiscard]] static int AdPermissionToInt(Permissions permissions, Permissions permission) noexcept;
    /// Such as "1##0##1##0": ad storage, analytics storage, ad user data, ad personalization.
    [[nodiscard]] static std::string FormatPermissionsBIText(Permissions permissions);
};

} // namespace KVN
