#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Vendors {

/// The mainland ad network. It calls back on the main thread, possibly before the call that asked returns.
class Pangle {
public:
    struct Config {
        std::string AppId;
        bool UseMediation = false;
    };

    struct AdSlot {
        std::string CodeId;
        std::string UserId;
        bool Horizontal = false;
    };

    class InteractionListener {
    public:
        virtual ~InteractionListener() = default;
        virtual void OnAdShow() = 0;
        virtual void OnAdVideoBarClick() = 0;
        virtual void OnAdClose() = 0;
        virtual void OnVideoComplete() = 0;
        virtual void OnVideoSkip() = 0;
        virtual void OnVideoError() = 0;
        virtual void OnRewardArrived(bool isRewardValid, int rewardType) = 0;
    };

    class RewardVideoAd {
    public:
        virtual ~RewardVideoAd() = default;
        virtual void SetInteractionListener(std::weak_ptr<InteractionListener> listener) = 0;
        virtual void Show() = 0;
        /// An ad that is on the screen stays there, and still reports its close.
        virtual void Dispose() = 0;
    };

    class LoadListener {
    public:
        virtual ~LoadListener() = default;
        virtual void OnError(int code, const std::string& message) = 0;
        virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
        virtual void OnRewardVideoCached() = 0;
        /// The ad can now be shown.
        virtual void OnRewardVideoCached(std::shared_ptr<RewardVideoAd> ad) = 0;
    };

    virtual ~Pangle() = default;

    virtual void Init(const Config& config) = 0;
    virtual void Start(std::function<void(bool success, const std::string& message)> onStarted) = 0;
    virtual void LoadRewardVideoAd(const AdSlot& slot, std::weak_ptr<LoadListener> listener) = 0;
};

} // namespace Vendors
