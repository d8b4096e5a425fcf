#pragma once

#include "core/settings/ProjectSettings.h"

#include <string>

namespace SDK::Wwise {

class WwiseSettings final : public KVN::Settings::KVNProjectSetting<WwiseSettings> {
public:
    /// The asset folder that holds all audio.
    std::string audioRootPath;
    /// A folder within it; empty for none.
    std::string audioVersion;

    static void RegisterType();
};

} // namespace SDK::Wwise
