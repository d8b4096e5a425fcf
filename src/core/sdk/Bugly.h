#pragma once

#include "core/settings/ProjectSettings.h"

#include <string>
#include <string_view>

namespace KVN {

/// The application's identity at the crash-report service.
class BuglyConfig final : public Settings::KVNProjectSetting<BuglyConfig> {
public:
    std::string AppIdAndroid;
    std::string AppKeyAndroid;
    std::string AppIdIOS;
    std::string AppKeyIOS;

    static void RegisterType();
};

/// Crash reports, for game code to switch on.
class Bugly {
public:
    /// Does nothing without a BuglyConfig.
    static void Init(bool debugMode);
    static void SetUserId(std::string_view userId);
    static void SetScene(int sceneId);
};

} // namespace KVN
