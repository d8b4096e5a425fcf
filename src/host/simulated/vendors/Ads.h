// Stand-ins for the two ad networks. Each answers in the next frame; their public fields script them.
#pragma once

#include "host/simulated/vendors/VendorStandIn.h"
#include "platform/vendors/AppLovinMax.h"
#include "platform/vendors/Pangle.h"

#include <optional>

namespace Simulated {

void InstallAds();

/// What becomes of an ad that is shown.
enum class AdOutcome {
    Watched,
    Skipped,
    /// Watched, but the network does not grant the reward.
    Refused,
    Failed,
    /// It stays on the screen; the test raises what follows.
    Open,
};

class AppLovinMax final : public Vendors::AppLovinMax, public VendorStandIn<AppLovinMax> {
public:
    AdOutcome Outcome = AdOutcome::Watched;
    bool FailLoads = false;
    std::optional<std::string> Creative = "creative-1";

    void SetSdkKey(const std::string& key) override { m_HasKey = !key.empty(); }
    void InitializeSdk() override;
    void SetUserId(const std::string& userId) override { Note("SetUserId", userId); }
    void LoadRewardedAd(const std::string& adUnitId) override;
    bool IsRewardedAdReady(const std::string& adUnitId) const override { return m_ReadyUnit == adUnitId; }
    void ShowRewardedAd(const std::string& adUnitId) override;

private:
    void Play(const AdInfo& ad);

    bool m_HasKey = false;
    std::optional<std::string> m_ReadyUnit;
};

class Pangle final : public Vendors::Pangle, public VendorStandIn<Pangle> {
public:
    AdOutcome Outcome = AdOutcome::Watched;
    bool FailStart = false;
    bool FailLoads = false;
    /// Answers a load before the call returns.
    bool LoadAtOnce = false;

    void Init(const Config& config) override { Note("Init", config.AppId); }
    void Start(std::function<void(bool, const std::string&)> onStarted) override;
    void LoadRewardVideoAd(const AdSlot& slot, std::weak_ptr<LoadListener> listener) override;
};

} // namespace Simulated
