// The system browser of a desktop, for sign-ins that run in it.
#pragma once

#include <string>
#include <vector>

namespace Simulated {

/// Opens what the application asks to show, following redirects as a browser does, and hands an address on another
/// scheme back to the application as a deep link, as the system does for the application's registered URL scheme.
/// Only loopback pages are fetched, on a worker; any other address is noted and left.
void InstallSystemBrowser();
/// Every address that the browser was asked to open or was sent on to, oldest first.
[[nodiscard]] std::vector<std::string> BrowsedUrls();

} // namespace Simulated
