/*
 * Simulates two ad networks that note the calls made to them and play out a scripted outcome.
 * Loads and shows are posted to the main thread, so a caller gets its answer after its call
 * returns, unless Pangle's LoadAtOnce is set. AppLovinMax raises events, while Pangle calls
 * listeners that it holds weakly.
 */
#include "host/simulated/vendors/Ads.h"

#include "base/async/Threads.h"
#include "platform/vendors/Vendor.h"

namespace Simulated {
namespace {

using Base::MainThread;

constexpr int NoFillCode = 20001;

// Watched gives show, complete, reward true, close. Refused gives the same with reward false;
// Skipped and Failed put one call between show and close.
void PlayVideo(Pangle::InteractionListener& listener, AdOutcome outcome) {
    listener.OnAdShow();
    switch (outcome) {
    case AdOutcome::Open:
        // Returning here, not breaking, keeps OnAdClose from being called: the ad stays open.
        return;
    case AdOutcome::Watched:
    case AdOutcome::Refused:
        listener.OnVideoComplete();
        listener.OnRewardArrived(outcome == AdOutcome::Watched, 0);
        break;
    case AdOutcome::Skipped:
        listener.OnVideoSkip();
        break;
    case AdOutcome::Failed:
        listener.OnVideoError();
        break;
    }
    listener.OnAdClose();
}

class VideoAd final : public Pangle::RewardVideoAd {
public:
    explicit VideoAd(const Pangle& network) noexcept : m_Network(network) {}

    void SetInteractionListener(std::weak_ptr<Pangle::InteractionListener> listener) override {
        m_Listener = std::move(listener);
    }

    void Show() override {
        // The listener and the outcome are copied now, so the ad may be destroyed before the post
        // runs. A later change of Outcome, or a Dispose, doesn't affect a show already posted.
        MainThread::Post([weak = m_Listener, outcome = m_Network.Outcome] {
            if (const auto listener = weak.lock()) {
                PlayVideo(*listener, outcome);
            }
        });
    }

    void Dispose() override { m_Listener.reset(); }

private:
    // A reference, so the network must outlive its ads.
    const Pangle& m_Network;
    std::weak_ptr<Pangle::InteractionListener> m_Listener;
};

} // namespace

void InstallAds() {
    Vendors::Vendor<Vendors::AppLovinMax>::Install(AppLovinMax::Instance());
    Vendors::Vendor<Vendors::Pangle>::Install(Pangle::Instance());
}

void AppLovinMax::InitializeSdk() {
    if (!m_HasKey) {
        throw Base::InvalidOperationException("The SDK key has not been set.");
    }
    Note("InitializeSdk");
    MainThread::Post([this] { SdkInitialized.Raise(); });
}

void AppLovinMax::LoadRewardedAd(const std::string& adUnitId) {
    Note("Load", adUnitId);
    MainThread::Post([this, adUnitId] {
        if (FailLoads) {
            LoadFailed.Raise({adUnitId, std::nullopt});
            return;
        }
        // The unit becomes ready when the answer arrives, not when the load is asked for. There is
        // one slot: loading "B" after "A" makes "A" not ready. A failed load leaves the slot as it
        // was.
        m_ReadyUnit = adUnitId;
        Loaded.Raise({adUnitId, Creative});
    });
}

void AppLovinMax::ShowRewardedAd(const std::string& adUnitId) {
    Note("Show", adUnitId);
    // Cleared at once, so the unit isn't ready while its ad waits to play.
    m_ReadyUnit.reset();
    MainThread::Post([this, ad = AdInfo{adUnitId, Creative}] { Play(ad); });
}

void AppLovinMax::Play(const AdInfo& ad) {
    // Outcome is read when the post runs, so it can still be set after ShowRewardedAd. A failure
    // raises neither Displayed nor Hidden.
    if (Outcome == AdOutcome::Failed) {
        DisplayFailed.Raise(ad);
        return;
    }
    Displayed.Raise(ad);
    // The reward comes before Hidden. Skipped and Refused look alike here: Displayed, then Hidden.
    if (Outcome == AdOutcome::Watched) {
        RewardReceived.Raise(ad);
    }
    if (Outcome != AdOutcome::Open) {
        Hidden.Raise(ad);
    }
}

void Pangle::Start(std::function<void(bool, const std::string&)> onStarted) {
    // FailStart is read at this call, whereas FailLoads below is read when the load is answered.
    MainThread::Post(std::bind_front(std::move(onStarted), !FailStart, FailStart ? "start refused" : ""));
}

void Pangle::LoadRewardVideoAd(const AdSlot& slot, std::weak_ptr<LoadListener> listener) {
    Note("Load", slot.CodeId, slot.UserId);
    const auto answer = [this, weak = std::move(listener)] {
        const auto receiver = weak.lock();
        // The receiver may have gone between the load and its answer; then nothing is reported.
        if (!receiver) {
            return;
        }
        if (FailLoads) {
            receiver->OnError(NoFillCode, "no fill");
            return;
        }
        const auto ad = std::make_shared<VideoAd>(*this);
        receiver->OnRewardVideoAdLoad(ad);
        receiver->OnRewardVideoCached();
        receiver->OnRewardVideoCached(ad);
    };
    LoadAtOnce ? answer() : MainThread::Post(answer);
}

} // namespace Simulated
