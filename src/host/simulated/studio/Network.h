#pragma once

namespace Simulated {

inline constexpr const char* NetworkManagerClass = "com.nyx.network.NYXNetworkManager";

/// The studio's network library. It does real HTTP, gives up after 30 s and answers on a worker; the device is busy
/// until it has.
void InstallNetwork();

} // namespace Simulated
