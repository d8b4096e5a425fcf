/*
 * Defines a Java class whose static methods describe the device with fixed values, except the time
 * zone and the Android id, which are looked up at each call.
 */
#include "host/simulated/studio/RiskInfo.h"

#include "base/time/TimeZone.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/java/StandIn.h"

namespace Simulated {

void InstallRiskInfo() {
    using Java::Object;
    // The activity argument is ignored throughout, so the answers don't depend on the caller's
    // screen. Both operator getters give the same string, so a comparison of network and SIM finds
    // no difference.
    Define(RiskInfoClass)
        .Static("getTimeZoneId", [](const Object& /*activity*/) { return Base::LocalTimeZoneId(); })
        .Static("getNetworkOperator", [](const Object& /*activity*/) { return std::string("310260"); })
        .Static("getSimOperator", [](const Object& /*activity*/) { return std::string("310260"); })
        .Static("isSimReady", [](const Object& /*activity*/) { return true; })
        .Static("getCountryCode", [](const Object& /*activity*/) { return std::string("US"); })
        .Static("getPrimaryLanguageCode", [](const Object& /*activity*/) { return std::string("en"); })
        .Static("getGaid", [](const Object& /*activity*/) { return std::string(RiskGaid); })
        .Static("getAndroidId", [](const Object& /*activity*/) { return CurrentAndroidId(); });
}

} // namespace Simulated
