/*
 * Connects to Firebase, passes the player's consent to it, logs events and fetches the app
 * instance id. The App pointer in the shared State marks readiness: it is null until Firebase
 * reports that it is available, and until then events are dropped. Consent may come before or
 * after that moment, so both paths call ApplyConsentOnce, which acts when both parts are present.
 * The order of the Consents table also fixes the order of the flags appended to the instance id.
 */
#include "integrations/wrappers/FirebaseAnalytics.h"

#include "base/ErrorText.h"
#include "base/text/Strings.h"
#include "core/log/D.h"
#include "integrations/hub/Providers.h"
#include "integrations/wrappers/FirebaseGlobal.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Waits.h"
#include "platform/vendors/Vendor.h"
#include "sdk/core/runtime/RunState.h"

#include <array>
#include <optional>

namespace KVN {
namespace {

using Engine::Application;
using Vendors::ConsentType;
using Firebase = Vendors::Vendor<Vendors::Firebase>;
using Permissions = FirebaseAnalytics::Permissions;

// Only the presence of this preference counts, not its value.
constexpr const char* ConsentAppliedKey = "AdsPermissionsFlag";
constexpr const char* FlagSeparator = "##";
constexpr double InstanceIdTimeLimit = 2;

/// In the order of the consent-flags text.
constexpr std::array<std::pair<ConsentType, Permissions>, 4> Consents{{
    {ConsentType::AdStorage, Permissions::ADStorage},
    {ConsentType::AnalyticsStorage, Permissions::AnalyticsStorage},
    {ConsentType::AdUserData, Permissions::ADUserData},
    {ConsentType::AdPersonalization, Permissions::ADPersonalization},
}};

struct State {
    std::shared_ptr<const Vendors::FirebaseApp> App;
    bool DebugMode = true;
    std::optional<Permissions> Consent;
};

State& GetState() {
    static NYX::RunState<State> s_State;
    return *s_State;
}

// Called from Init's callback and from SetConsent; whichever comes second finds both the app and
// the consent and does the work. From then on the stored key turns each further call into a no-op,
// in later runs too.
void ApplyConsentOnce() {
    const State& state = GetState();
    if (!state.App || !state.Consent || Engine::Preferences::HasKey(ConsentAppliedKey)) {
        return;
    }
    std::map<ConsentType, bool> granted;
    // Each type in the table gets an explicit answer. With only ADStorage and ADUserData
    // permitted, the values in table order are true, false, true, false.
    for (const auto& [type, flag] : Consents) {
        granted[type] = (*state.Consent & flag) != Permissions::None;
    }
    Firebase::Get()->SetConsent(granted);
    // Written after SetConsent, so that an exception there leaves the key unset and the next call
    // tries again.
    Engine::Preferences::SetInt(ConsentAppliedKey, 1);
}

// `times` repeats the same event; zero or less sends nothing.
void LogEvent(const std::string& name, const Base::ValueMap& parameters, int times = 1) {
    if (!GetState().App) {
        FirebaseAnalytics::Log("Firebase Engine SDK is not safe to use here...");
        return;
    }
    for (int i = 0; i < times; ++i) {
        Firebase::Get()->LogEvent(name, parameters);
    }
}

std::string Affiliation() {
    const Engine::PlatformKind platform = Application::Platform();
    if (platform == Engine::PlatformKind::IOS) {
        return "appstore";
    }
    return platform == Engine::PlatformKind::Android ? "gplay" : "";
}

// The delay listens to the same source that it will cancel, so cancelling that source early also
// ends the wait.
Base::Task<> CancelAfterGameTime(Base::CancellationSource source, double seconds) {
    co_await Engine::Delay(seconds, source.Token());
    source.Cancel();
}

} // namespace

void FirebaseAnalytics::Init(bool debugMode) {
    // Set ahead of the checks below, so a repeated Init still changes the debug mode although it
    // does nothing else.
    SetDebugModeFirebase(debugMode);
    if (GetState().App) {
        Engine::Log::Error("Firebase has been initialized");
        return;
    }
    if (Application::IsEditor()) {
        return;
    }
    FirebaseGlobal::WhenAvailable([] {
        // Must come before ApplyConsentOnce, which returns without effect while App is null.
        GetState().App = Firebase::Get()->DefaultApp();
        ApplyConsentOnce();
    });
}

std::shared_ptr<const Vendors::FirebaseApp> FirebaseAnalytics::FirebaseApp() {
    return GetState().App;
}

bool FirebaseAnalytics::DebugModeFirebase() {
    return GetState().DebugMode;
}

void FirebaseAnalytics::SetDebugModeFirebase(bool debugMode) {
    GetState().DebugMode = debugMode;
}

void FirebaseAnalytics::SetConsent(Permissions permissions) {
    GetState().Consent = permissions;
    ApplyConsentOnce();
}

Base::Task<std::string> FirebaseAnalytics::GetFirebaseInstanceID(Base::CancellationToken cancellationToken) {
    std::string id;
    if (Application::IsEditor()) {
        co_return id;
    }
    if (!GetState().App) {
        D::Error("Failed to get firebase instance id, firebase has not been initialized yet.");
        co_return id;
    }
    KVN_LOG("Begin fetch firebase instance id.");
    // The linked source ends the fetch either when the caller cancels or when the time limit of
    // two seconds has passed.
    const auto limit = Base::CancellationSource::Linked({cancellationToken});
    CancelAfterGameTime(limit, InstanceIdTimeLimit).Forget();
    try {
        id = co_await Base::WithCancellation(Firebase::Get()->GetAppInstanceId(), limit.Token());
    } catch (...) {
        // Every failure ends here, the caller's cancellation and the time limit included. The id
        // stays empty and the method goes on instead of throwing.
        D::Error("Failed to get firebase instance ID: " + Base::TextOf(std::current_exception()).Message);
    }
    // Ends the delay that is still waiting when the fetch finishes early.
    limit.Cancel();
    KVN_LOG("Firebase instance id fetched: {0}.", id);
    if (const std::optional<Permissions> consent = GetState().Consent) {
        // With the id "abc" and only ADStorage permitted the result is "abc##1##0##0##0". After a
        // failed fetch it is the flags part alone, "##1##0##0##0", so a caller can't take a
        // non-empty text as proof of an id.
        id += FlagSeparator + FormatPermissionsBIText(*consent);
    }
    co_return id;
}

void FirebaseAnalytics::TraceEvent(const std::string& name) {
    LogEvent(name, {});
}

void FirebaseAnalytics::TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue) {
    LogEvent(name, {{parameterName, parameterValue}});
}

void FirebaseAnalytics::TraceEvent(const std::string& name, const IPurchaseInfo& info) {
    LogEvent(name, {{"affiliation", Affiliation()}, {"currency", info.Currency()}, {"value", double{info.Price()}}});
}

void FirebaseAnalytics::TracePurchase(const std::string& eventName, const std::string& currency, float price,
                                      int count) {
    // Sends one event for each item, with the price of a single one: a count of 3 at 2.0 gives
    // three events with the value 2.0.
    LogEvent(eventName, {{"currency", currency}, {"value", double{price}}, {"price", double{price}}}, count);
}

void FirebaseAnalytics::Log(const std::string& msg) {
    // Outside debug mode the message is discarded, and with it LogEvent's notice about a dropped
    // event.
    if (DebugModeFirebase()) {
        KVN_LOG(msg);
    }
}

int FirebaseAnalytics::AdPermissionToInt(Permissions permissions, Permissions permission) noexcept {
    return (permissions & permission) != Permissions::None ? 1 : 0;
}

// Writes one digit for each entry of the Consents table, so a new entry or another order there
// changes this text for whoever reads it. AnalyticsStorage alone gives "0##1##0##0".
std::string FirebaseAnalytics::FormatPermissionsBIText(Permissions permissions) {
    std::vector<std::string> digits;
    for (const auto& [type, flag] : Consents) {
        digits.push_back(std::to_string(AdPermissionToInt(permissions, flag)));
    }
    return Base::Join(FlagSeparator, digits);
}

} // namespace KVN
