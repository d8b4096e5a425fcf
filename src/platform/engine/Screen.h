#pragma once

#include "platform/engine/Math.h"

#include <optional>

namespace Engine {

enum class ScreenOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4, Auto = 5 };

/// The display, as the host describes it. Pixels count from the bottom left.
struct DisplayConfig {
    int Width = 1280;
    int Height = 720;
    int RefreshRate = 60;
    ScreenOrientation Orientation = ScreenOrientation::LandscapeLeft;
    /// The part clear of notches and rounded corners; all of it by default.
    std::optional<Rect> SafeArea;
};

/// The surface that the application draws on. Any thread may read; the main one sets.
class Screen {
public:
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSleepSetting = -2;

    /// Also drops a resolution set earlier. Throws ArgumentOutOfRangeException for an empty size.
    static void Configure(const DisplayConfig& display);
    [[nodiscard]] static DisplayConfig Display();

    /// The size drawn at, which is the display's until SetResolution changes it.
    [[nodiscard]] static int Width();
    [[nodiscard]] static int Height();
    [[nodiscard]] static Vector2 Size();
    static void SetResolution(int width, int height, bool fullScreen = true);
    [[nodiscard]] static bool IsFullScreen();
    /// In the pixels of Size().
    [[nodiscard]] static Rect SafeArea();

    [[nodiscard]] static ScreenOrientation Orientation();
    /// Seconds, or one of the two constants.
    [[nodiscard]] static int SleepTimeout();
    static void SetSleepTimeout(int timeout);
};

} // namespace Engine
