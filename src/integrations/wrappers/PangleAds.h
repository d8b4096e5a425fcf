#pragma once

#include "integrations/wrappers/IAds.h"
#include "platform/vendors/Pangle.h"

#include <memory>

namespace SDK {

/// The mainland edition's ads. The music is muted while one plays.
class PangleAds final : public IAds,
                        public Vendors::Pangle::InteractionListener,
                        public Vendors::Pangle::LoadListener,
                        public std::enable_shared_from_this<PangleAds> {
public:
    [[nodiscard]] bool Playing() const override { return m_Playing; }
    [[nodiscard]] bool IsRewardedAdReady() const override { return m_RewardVideoAd && m_Cached; }
    void Initialize() override;
    /// Counts from the next load.
    void SetUserID(const std::string& userID) override { m_UserID = userID; }
    void ShowRewardedAd(std::function<void(int)> callback) override;

    /// Does nothing while a load is under way.
    void LoadRewardAd();
    void DisposeLastAd();
    /// The player's stored volume is left alone, so a run that ends during an ad loses nothing.
    void StashMusicVolumeAndMute();
    void RestoreMusicVolume();

    void OnAdShow() override;
    void OnAdVideoBarClick() override;
    void OnAdClose() override;
    void OnVideoComplete() override;
    void OnVideoSkip() override;
    void OnVideoError() override;
    void OnRewardArrived(bool isRewardValid, int rewardType) override;

    void OnError(int code, const std::string& message) override;
    void OnRewardVideoAdLoad(std::shared_ptr<Vendors::Pangle::RewardVideoAd> ad) override;
    void OnRewardVideoCached() override;
    void OnRewardVideoCached(std::shared_ptr<Vendors::Pangle::RewardVideoAd> ad) override;

private:
    void OnInitialized(bool success, const std::string& message);

    bool m_Playing = false;
    std::string m_UserID;
    std::shared_ptr<Vendors::Pangle::RewardVideoAd> m_RewardVideoAd;
    std::function<void(int)> m_PlayCallback;
    bool m_Cached = false;
    bool m_Loading = false;
    bool m_MusicMuted = false;
    bool m_RewardArrived = false;
};

} // namespace SDK
