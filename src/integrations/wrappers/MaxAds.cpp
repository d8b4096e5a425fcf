/*
 * Keeps a rewarded AppLovin MAX ad loaded and reports rewards and failed showings. Initialize
 * picks the ad unit and starts the SDK, whose initialized event attaches the ad handlers and
 * requests the first ad. From then on events drive the cycle: a hidden or failed showing loads the
 * next ad, and a failed load is retried after a growing delay.
 */
#include "integrations/wrappers/MaxAds.h"

#include "core/routines/CoroutineMgr.h"
#include "integrations/wrappers/AdsSettings.h"
#include "integrations/wrappers/ManifestText.h"
#include "platform/vendors/AppLovinMax.h"
#include "platform/vendors/Firebase.h"
#include "platform/vendors/Vendor.h"

namespace SDK {
namespace {

using Max = Vendors::Vendor<Vendors::AppLovinMax>;
using AdInfo = Vendors::AppLovinMax::AdInfo;

/// Failed loads are retried after 2, 4, ... seconds, up to two to this power.
constexpr int MaxRetryExponent = 6;

/// Ads crash applications often enough that a report should say which one it was.
void TagCrashReports(const char* key, const AdInfo& ad) {
    Vendors::Vendor<Vendors::Crashlytics>::Get()->SetCustomKey(key, ad.CreativeIdentifier.value_or("unknown"));
}

} // namespace

MaxAds::MaxAds() : m_AdUnitId(AdsSettings::Current()->MaxAdUnitId) {}

void MaxAds::Initialize() {
    // Replaces the id from the settings and any given to SetAdUnitID earlier, so an id set by hand
    // has to come after this call.
    m_AdUnitId = ReadAdsUnitIDFromManifest();
    const auto max = Max::Get();
    // Subscribed before the SDK starts, so that a quick start cannot raise the event unheard.
    max->SdkInitialized.AddOnce({this, &MaxAds::InitializeRewardedAds});
    max->SetSdkKey(AdsSettings::Current()->MaxSdkKey);
    max->InitializeSdk();
}

std::string MaxAds::ReadAdsUnitIDFromManifest() {
    return ReadManifestText("maxAdsUnitID");
}

void MaxAds::InitializeRewardedAds() {
    const auto max = Max::Get();
    const auto on = [this](Vendors::AppLovinMax::AdEvent& event, auto handler) { event.AddOnce({this, handler}); };
    on(max->Loaded, [this](const AdInfo& ad) {
        // A successful load resets the back-off, so the next failure waits 2 seconds again.
        m_RetryAttempt = 0;
        TagCrashReports("ad_loaded_id", ad);
    });
    on(max->LoadFailed, [this](const AdInfo&) { RetryLoadLater(); });
    on(max->Displayed, [](const AdInfo& ad) { TagCrashReports("ad_displayed_id", ad); });
    on(max->Clicked, [](const AdInfo& ad) { TagCrashReports("ad_clicked_id", ad); });
    // m_Callback stays set here, so that a RewardReceived arriving after the close can still
    // answer it.
    on(max->Hidden, [this](const AdInfo&) {
        LoadRewardedAd();
        m_Playing = false;
    });
    on(max->DisplayFailed, [this](const AdInfo&) {
        LoadRewardedAd();
        Finish(NotShown);
    });
    on(max->RewardReceived, [this](const AdInfo&) { Finish(Rewarded); });
    LoadRewardedAd();
}

void MaxAds::SetUserID(const std::string& userID) {
    Max::Get()->SetUserId(userID);
}

bool MaxAds::IsRewardedAdReady() const {
    return Max::Get()->IsRewardedAdReady(m_AdUnitId);
}

void MaxAds::LoadRewardedAd() {
    Max::Get()->LoadRewardedAd(m_AdUnitId);
}

void MaxAds::ShowRewardedAd(std::function<void(int)> callback) {
    if (IsRewardedAdReady()) {
        // Callback and flag are set before the SDK is called, so an event raised during that call
        // finds them ready.
        m_Callback = std::move(callback);
        m_Playing = true;
        Max::Get()->ShowRewardedAd(m_AdUnitId);
    } else if (callback) {
        callback(NotShown);
    }
}

void MaxAds::RetryLoadLater() {
    // The attempt is raised first, then capped. The first failure waits 1 << 1 = 2 seconds, the
    // sixth 1 << 6 = 64, and later ones stay at 64.
    m_RetryAttempt = std::min(m_RetryAttempt + 1, MaxRetryExponent);
    KVN::CoroutineMgr::DelayCall(static_cast<float>(1 << m_RetryAttempt),
                                 Base::Delegate<void()>(this, &MaxAds::LoadRewardedAd));
}

// The callback comes last, so that it may show another ad.
void MaxAds::Finish(int outcome) {
    m_Playing = false;
    // Emptying m_Callback before the call means a second outcome finds nothing to answer, and a
    // callback stored by a nested ShowRewardedAd is not wiped.
    if (const auto callback = std::exchange(m_Callback, nullptr)) {
        callback(outcome);
    }
}

} // namespace SDK
