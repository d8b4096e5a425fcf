// The studio's source of the region facts and identifiers that the login risk gate judges a device by.
#pragma once

namespace Simulated {

inline constexpr const char* RiskInfoClass = "com.nyx.sdk.utils.DeviceRiskInfoProvider";
/// The advertising identifier that the risk facts give.
inline constexpr const char* RiskGaid = "5b7d0c1e-2f3a-4b6c-8d9e-a0b1c2d3e4f5";

/// A phone in the United States, with a SIM card, in English and the system's time zone. Script a method to change
/// a fact.
void InstallRiskInfo();

} // namespace Simulated
