#pragma once

#include "core/settings/ProjectSettings.h"

#include <string>

namespace SDK {

/// The application's identity at the two ad networks.
class AdsSettings final : public KVN::Settings::KVNProjectSetting<AdsSettings> {
public:
    std::string MaxSdkKey = "Tq3Wm9Rx_Lb7Ze2Kd5Hy8Np-4Vc6Fs1Gj0Ua3Xo7Qe9Mr2Wt5Bk8Yh1Pn4Ld6Sz0Cf3Jv7Ag9Ei2Ox5Ub8Kq1H";
    /// Until the manifest's unit replaces it.
    std::string MaxAdUnitId = "0123456789abcdef";
    std::string PangleAppId = "5000001";
    std::string PangleRewardedSlot = "900000001";

    /// The defaults when no record is stored.
    [[nodiscard]] static Engine::Ref<AdsSettings> Current();

    static void RegisterType();
};

} // namespace SDK
