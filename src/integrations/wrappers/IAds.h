#pragma once

#include <functional>
#include <string>

namespace SDK {

/// Rewarded video ads, of which one is kept loaded. Main thread only; an implementation is owned by a shared_ptr.
class IAds {
public:
    // What the callback of ShowRewardedAd hears.
    static constexpr int Rewarded = 0;
    static constexpr int ClosedWithoutReward = 1;
    static constexpr int NotShown = -1;

    virtual ~IAds() = default;

    [[nodiscard]] virtual bool Playing() const = 0;
    [[nodiscard]] virtual bool IsRewardedAdReady() const = 0;
    virtual void Initialize() = 0;
    virtual void SetUserID(const std::string& userID) = 0;
    virtual void ShowRewardedAd(std::function<void(int)> callback) = 0;
};

} // namespace SDK
