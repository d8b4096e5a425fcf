/*
 * Loads, shows and replaces rewarded Pangle ads, holding one at a time. A successful start
 * requests the first ad; the SDK delivers the ad object in one call and reports it cached in
 * another, and it can be shown only after both. Showing stores the callback and mutes the music
 * until OnAdClose, which restores the sound, requests the next ad and answers according to what
 * OnRewardArrived noted.
 */
#include "integrations/wrappers/PangleAds.h"

#include "integrations/audio/SDKWwiseMgr.h"
#include "integrations/wrappers/AdsSettings.h"
#include "platform/engine/Log.h"
#include "platform/vendors/Vendor.h"

namespace SDK {
namespace {

using Engine::Log;
using KVN::SDKWwiseMgr;
using Pangle = Vendors::Vendor<Vendors::Pangle>;
using RewardVideoAd = Vendors::Pangle::RewardVideoAd;

} // namespace

void PangleAds::Initialize() {
    const auto pangle = Pangle::Get();
    pangle->Init({.AppId = AdsSettings::Current()->PangleAppId, .UseMediation = true});
    pangle->Start(Base::Delegate<void(bool, const std::string&)>(this, &PangleAds::OnInitialized));
}

void PangleAds::OnInitialized(bool success, const std::string& message) {
    if (!success) {
        KVN::D::Error("Failed to initialize Pangle: " + message);
        return;
    }
    KVN_LOG("Initialize Pangle succeed.");
    LoadRewardAd();
}

void PangleAds::LoadRewardAd() {
    // Closing, a video error and a refused showing all request a load, so requests may overlap.
    // The load listener's calls clear the flag.
    if (m_Loading) {
        return;
    }
    DisposeLastAd();
    // Set first: the answer may come before the call returns.
    m_Loading = true;
    try {
        Pangle::Get()->LoadRewardVideoAd(
            {.CodeId = AdsSettings::Current()->PangleRewardedSlot, .UserId = m_UserID, .Horizontal = true},
            weak_from_this());
    } catch (...) {
        // A call that throws may bring no answer to clear the flag, and left set it would block
        // later loads.
        m_Loading = false;
        throw;
    }
}

void PangleAds::DisposeLastAd() {
    m_Cached = false;
    // The member is emptied before Dispose, so the ad no longer counts as ready and a second call
    // finds nothing to dispose.
    if (const auto ad = std::exchange(m_RewardVideoAd, nullptr)) {
        ad->Dispose();
    }
}

void PangleAds::ShowRewardedAd(std::function<void(int)> callback) {
    if (m_Playing || !IsRewardedAdReady()) {
        if (callback) {
            callback(NotShown);
        }
        // No load while an ad plays, because loading disposes the current ad, which is the one on
        // screen.
        if (!m_Playing) {
            LoadRewardAd();
        }
        return;
    }
    m_PlayCallback = std::move(callback);
    // Cleared for each showing, so that an earlier ad's reward does not count for this one.
    m_RewardArrived = false;
    m_Playing = true;
    StashMusicVolumeAndMute();
    // The local copy keeps the ad alive through Show, even if a listener call replaces or disposes
    // the member meanwhile.
    const auto ad = m_RewardVideoAd;
    ad->SetInteractionListener(weak_from_this());
    ad->Show();
}

void PangleAds::StashMusicVolumeAndMute() {
    m_MusicMuted = true;
    SDKWwiseMgr::SetRTPCValue(SDKWwiseMgr::MusicVolumePrefKey, 0);
}

void PangleAds::RestoreMusicVolume() {
    // Without a preceding mute this does nothing. The volume is asked for now, not taken from a
    // saved copy.
    if (std::exchange(m_MusicMuted, false)) {
        SDKWwiseMgr::SetRTPCValue(SDKWwiseMgr::MusicVolumePrefKey, static_cast<float>(SDKWwiseMgr::GetMusicVolume()));
    }
}

void PangleAds::OnAdShow() {
    Log::Info("[CSJ] OnAdShow");
}

void PangleAds::OnAdVideoBarClick() {
    Log::Info("[CSJ] OnAdVideoBarClick");
}

// The callback comes last, so that one that throws or asks for another ad finds everything in order.
void PangleAds::OnAdClose() {
    Log::Info("[CSJ] OnAdClose");
    const auto callback = std::exchange(m_PlayCallback, nullptr);
    m_Playing = false;
    RestoreMusicVolume();
    LoadRewardAd();
    if (callback) {
        callback(m_RewardArrived ? Rewarded : ClosedWithoutReward);
    }
}

void PangleAds::OnVideoComplete() {
    Log::Info("[CSJ] OnVideoComplete");
}

void PangleAds::OnVideoSkip() {
    Log::Info("[CSJ] OnVideoSkip");
}

void PangleAds::OnVideoError() {
    Log::Info("[CSJ] OnVideoError");
    LoadRewardAd();
}

void PangleAds::OnRewardArrived(bool isRewardValid, int rewardType) {
    Log::Info(Base::Format("[CSJ] OnRewardArrived: {0}, {1}", isRewardValid, rewardType));
    // A valid reward sticks: true followed by false stays true until the next showing.
    m_RewardArrived = m_RewardArrived || isRewardValid;
}

void PangleAds::OnError(int code, const std::string& message) {
    KVN::D::Error("Failed to load ad, code: {0}, message: {1}", code, message);
    // No retry starts here; a ShowRewardedAd that finds no ad ready will request the next load.
    m_Loading = false;
}

void PangleAds::OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) {
    m_Loading = false;
    // The object alone does not make the ad ready: m_Cached is set by the OnRewardVideoCached
    // overload that takes an ad.
    m_RewardVideoAd = std::move(ad);
}

void PangleAds::OnRewardVideoCached() {
    m_Loading = false;
}

void PangleAds::OnRewardVideoCached(std::shared_ptr<RewardVideoAd> /*ad*/) {
    m_Cached = true;
    m_Loading = false;
}

} // namespace SDK
