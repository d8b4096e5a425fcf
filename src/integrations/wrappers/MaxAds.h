#pragma once

#include "integrations/wrappers/IAds.h"

#include <memory>

namespace SDK {

/// The overseas editions' ads. One that is closed without a reward gives no answer: its reward may still arrive.
class MaxAds final : public IAds, public std::enable_shared_from_this<MaxAds> {
public:
    MaxAds();

    [[nodiscard]] bool Playing() const override { return m_Playing; }
    [[nodiscard]] bool IsRewardedAdReady() const override;
    void Initialize() override;
    void SetUserID(const std::string& userID) override;
    void ShowRewardedAd(std::function<void(int)> callback) override;

    /// Empty on iOS; throws NotSupportedException anywhere else but on Android.
    [[nodiscard]] static std::string ReadAdsUnitIDFromManifest();
    /// Counts from the next load; it starts none.
    void SetAdUnitID(const std::string& unitID) { m_AdUnitId = unitID; }
    void InitializeRewardedAds();
    void LoadRewardedAd();

private:
    void RetryLoadLater();
    void Finish(int outcome);

    std::string m_AdUnitId;
    bool m_Playing = false;
    int m_RetryAttempt = 0;
    std::function<void(int)> m_Callback;
};

} // namespace SDK
