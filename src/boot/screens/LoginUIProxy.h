#pragma once

#include "base/Event.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace UI {

/// The login steps; each lights one more of the logo screen's network lights.
enum class LoginProgress : int32_t { None, EntranceFetched, GatewayConnected, AuthSucceed, GameServerLoginSucceed };

/// Stands between the code that knows how far the boot and the login are, and the screens that show it.
class LoginUIProxy {
public:
    static constexpr std::string_view DefaultBackground = "Background";
    static constexpr float NoDelay = -1;

    static inline Base::Event<LoginProgress> SyncLoginProgress;
    static inline Base::Event<bool> ToggleNetworkErrorMark;
    /// Percent, label, background name.
    static inline Base::Event<float, std::string_view, std::string_view> OnShowProgress;
    /// Whether to free the screen, and the seconds until it hides.
    static inline Base::Event<bool, float> OnHideProgress;
    static inline Base::Multicast<bool()> IsHideProgress;
    static inline Base::Event<> OnRefreshBackground;

    static void SetLoginProcess(LoginProgress progress) { SyncLoginProgress.Raise(progress); }
    static void ShowProgress(float progress, std::string_view label = {},
                             std::string_view backgroundName = DefaultBackground) {
        OnShowProgress.Raise(progress, label, backgroundName);
    }
    static void HideProgress(bool destroy = false, float delayHideTime = NoDelay) {
        OnHideProgress.Raise(destroy, delayHideTime);
    }
    static void RefreshBackground() { OnRefreshBackground.Raise(); }
    /// The answer of the handler bound last; true without one.
    [[nodiscard]] static bool IsProgressNone() { return IsHideProgress.Empty() || IsHideProgress.Raise(); }
    /// Goes straight to the logo screen, bound or not.
    static void ShowBackground();
};

} // namespace UI
