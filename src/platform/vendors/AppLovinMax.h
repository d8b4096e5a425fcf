/*
 * Abstract access to rewarded ads: requests go in through methods that return no outcome, and the
 * results come back through the events, whose AdInfo tells which ad unit they concern.
 */
#pragma once

#include "base/Event.h"

#include <optional>
#include <string>

namespace Vendors {

/// The overseas ad network. Main thread, as are its events.
class AppLovinMax {
public:
    struct AdInfo {
        std::string AdUnitId;
        std::optional<std::string> CreativeIdentifier;
    };
    using AdEvent = Base::Event<const AdInfo&>;

    Base::Event<> SdkInitialized;
    AdEvent Loaded;
    AdEvent LoadFailed;
    AdEvent Displayed;
    AdEvent Clicked;
    // Does not settle whether the player earned the reward, because RewardReceived may still
    // follow.
    AdEvent Hidden;
    AdEvent DisplayFailed;
    /// May come after Hidden.
    AdEvent RewardReceived;

    virtual ~AppLovinMax() = default;

    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void InitializeSdk() = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
    [[nodiscard]] virtual bool IsRewardedAdReady(const std::string& adUnitId) const = 0;
    virtual void ShowRewardedAd(const std::string& adUnitId) = 0;
};

} // namespace Vendors
