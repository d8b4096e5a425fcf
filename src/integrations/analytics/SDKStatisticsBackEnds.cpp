// The module's start, and its events for the outside SDKs.
#include "base/TypeName.h"
#include "base/text/Format.h"
#include "core/sdk/SDKManager.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/Providers.h"
#include "integrations/wrappers/AdjustAnalytics.h"
#include "integrations/wrappers/AdjustSettings.h"
#include "integrations/wrappers/FacebookAnalytics.h"
#include "integrations/wrappers/FirebaseAnalytics.h"
#include "integrations/wrappers/MainlandAnalytics.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace KVN {
namespace {

using KVNConfig::AdjustSettings;

// An empty id is not sent, which also means that it does not clear an id given earlier.
void TellAttributionTheDevice(const IAppInfoProvider& provider) {
    if (const std::string udid = provider.UDID(); !udid.empty()) {
        AdjustAnalytics::AddSessionCallbackParameter("open_udid", udid);
    }
}

} // namespace

// A refused context ends the start before any back end or session begins. Otherwise the outside
// SDKs come first and the record stream last.
void SDKStatistics::Init(const std::shared_ptr<ISDKContext>& context) {
    if (!TakeProvider(context)) {
        // typeid on a dereferenced null pointer would throw, so a null context is logged with an
        // empty name. For any other context the name is that of its actual class.
        const ISDKContext* given = context.get();
        Engine::Log::Error(Base::Format("Invalid sdk context: {0}", given ? Base::FullTypeName(typeid(*given)) : ""));
        return;
    }
    const auto provider = Provider();
    // Attribution drops this until it is initialised, so it hears it again below.
    TellAttributionTheDevice(*provider);
    // Skips these two only on x86 devices that are not ChromeOS; an x86 Chromebook still gets
    // them.
    if (provider->ChromeOS() || !provider->X86()) {
        FacebookAnalytics::Init(provider->Debug());
        FirebaseAnalytics::Init(provider->Debug());
    }
    if (Engine::Application::Platform() == Engine::PlatformKind::Android) {
        AdjustAnalytics::RequestTrackingAuthorization();
        AdjustAnalytics::Init(provider->Debug(), FacebookAnalytics::AppID(), provider->ChannelIdentifier());
        TellAttributionTheDevice(*provider);
    }
    KinesisAnalytics::Init(false);
    // StartLogSession sends a record straight away, so the stream has to be initialised before it.
    StartLogSession();
}

// Changes the source of ids and flags for later records, but initialises no back end again and
// keeps the running session. A context of another kind is ignored without a log line.
void SDKStatistics::OnContextChanged(const std::shared_ptr<ISDKContext>& context) {
    if (TakeProvider(context)) {
        TellAttributionTheDevice(*Provider());
    }
}

void SDKStatistics::OnApplicationPause(bool isPause) {
    AdjustAnalytics::OnApplicationPause(isPause);
}

// The two receivers are independent, and either is skipped if it is not there. The provider is
// tested as well, because it is null until a context has been taken.
void SDKStatistics::TraceDNU() {
    if (const auto mainland = SDKManager::Get<SolarEngineAnalytics>(); mainland && Provider()) {
        mainland->LogRegister(Provider()->UDID());
    }
    if (const auto config = AdjustSettings::CurrentConfig()) {
        AdjustAnalytics::TraceEvent(config->traceEvent.dnu);
    }
}

// Each receiver gets its own form: three take the whole purchase, while Adjust takes its
// configured event and the price. A missing Adjust configuration stops only the last step.
void SDKStatistics::TracePurchase(const IPurchaseInfo& info, int /*count*/) {
    Engine::Log::Info(Base::Format("Trace Purchase, productID: {0}, price: {1}, isOldUser: {2}", info.ProductId(),
                                   info.Price(), info.IsOldUser()));
    if (const auto mainland = SDKManager::Get<SolarEngineAnalytics>()) {
        mainland->LogPurchase(info);
    }
    FirebaseAnalytics::TraceEvent("purchase", info);
    FacebookAnalytics::TracePurchase(info);
    if (const auto config = AdjustSettings::CurrentConfig()) {
        AdjustAnalytics::TracePurchase(config->traceEvent.purchase, info.Price());
    }
}

// The same value goes to all three, under the event name each one uses.
void SDKStatistics::TraceRetainPrediction(double value) {
    FacebookAnalytics::TraceEvent("fb_mobile_achievement_unlocked", "fb_description", value);
    FirebaseAnalytics::TraceEvent("predicted_retained_uers", "prediction", value);
    if (const auto config = AdjustSettings::CurrentConfig()) {
        AdjustAnalytics::TraceEvent(config->traceEvent.retainPrediction, "prediction", value);
    }
}

// The id is registered before the login event, so that it is already in place when the event is
// traced. It is registered even when there is no Adjust configuration.
void SDKStatistics::TraceLogin(const std::string& userID) {
    AdjustAnalytics::AddSessionCallbackParameter("user_id", userID);
    if (const auto config = AdjustSettings::CurrentConfig()) {
        AdjustAnalytics::TraceEvent(config->traceEvent.login);
    }
}

} // namespace KVN
