#pragma once

#include "platform/engine/Math.h"

#include <string>

namespace KVN::UI {

/// Facts read from Android once, on first use. What cannot be read is logged and stays 0.
class AndroidDeviceInfo {
public:
    [[nodiscard]] static int SDK_INT();
    /// The display's real size in pixels. Read on API levels 26 and 27 only, which report no notch.
    [[nodiscard]] static int RealScreenX();
    [[nodiscard]] static int RealScreenY();
};

/// What is known of device models ("maker model", in any letter case) for working out the safe area.
class AndroidDeviceStorage {
public:
    /// A screen wider than this is presumed to have a notch.
    static inline float GuessNotchScreenAspectRatio = 2.05f;

    /// Fills the black and white lists, which are empty until game code calls it. A second call throws.
    static void InitDeviceList();
    /// Whether the model is known to have a notch.
    [[nodiscard]] static bool IsInBlackList(const std::string& modelName, int& notchSize);
    /// Whether the model is known to have none.
    [[nodiscard]] static bool IsInWhiteList(const std::string& modelName);
    [[nodiscard]] static bool IsInMannualAdjustAndroidDeviceList(const std::string& modelName, Engine::Vector2& offset);
};

} // namespace KVN::UI
