// The studio's operator number-authentication wrapper, with the SIM card and the mobile network behind it.
#pragma once

#include "host/simulated/studio/StudioAnswer.h"

#include <optional>
#include <string>

namespace Simulated {

inline constexpr const char* OneClickClass = "com.nyx.sdk.auth.ali.OneClickLogin";
/// The operator token that a login hands out unless scripted otherwise.
inline constexpr const char* OneClickOperatorToken = "operator-token-5f1c";

struct OneClickDevice {
    bool SimCard = true;
    std::string Carrier = "China Mobile";
    bool CellularData = true;
    std::string Network = "4G";
};

/// Every call succeeds with code 2000; a login hands out OneClickOperatorToken as "oneClickLoginToken".
void InstallOneClick();

void SetOneClickDevice(OneClickDevice device);
/// Replaces the answer of one of "init", "login", "verifySelfNumberToken" and "cancelLogin"; nothing brings back the
/// usual answer.
void ScriptOneClick(const std::string& method, std::optional<StudioAnswer> answer);
/// How often the login's loading was hidden.
[[nodiscard]] int OneClickLoadingHidden();

} // namespace Simulated
