#pragma once

#include <string>
#include <vector>

namespace Simulated {

/// The list of installed applications, and the intents that share a text with one.
void InstallSharing();

/// At first, WhatsApp is among them.
void SetInstalledPackages(std::vector<std::string> names);

} // namespace Simulated
