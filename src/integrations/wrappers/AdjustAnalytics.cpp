/*
 * Starts the Adjust SDK, forwards events, revenue and session parameters to it, and keeps the last
 * known attribution in a text file. One shared State object holds everything, and its Inited flag
 * decides whether a call is forwarded or dropped. A changed attribution arrives through a
 * delegate, moves to the main thread, is merged into the record in memory and is written out only
 * if a field differs. The stored record is loaded before the SDK starts, so that the first
 * attribution is compared with the saved values.
 */
#include "integrations/wrappers/AdjustAnalytics.h"

#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "core/device/AndroidUtility.h"
#include "core/sdk/SDKManager.h"
#include "integrations/wrappers/AdjustSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/Log.h"
#include "platform/vendors/Adjust.h"
#include "platform/vendors/Vendor.h"
#include "sdk/core/runtime/RunState.h"

#include <array>

namespace KVN {
namespace {

using Engine::Application;
using Vendors::Adjust;
using Sdk = Vendors::Vendor<Adjust>;
using Attribution = Adjust::Attribution;

/// The record file's lines, after the first, which holds a device id that is only carried over.
constexpr std::array AttributionLines{&Attribution::Network,     &Attribution::Adgroup,    &Attribution::Campaign,
                                      &Attribution::Creative,    &Attribution::ClickLabel, &Attribution::TrackerName,
                                      &Attribution::TrackerToken};
// One device id line and seven attribution lines make eight.
constexpr size_t RecordLines = 1 + AttributionLines.size();

// Record holds RecordLines entries at all times, which lets UpdateAttribution index it without a
// check. Adid is guarded because the SDK's callback sets it while GetADID reads it, and it is
// unset until that callback has run.
struct State {
    bool Inited = false;
    std::vector<std::string> Record = std::vector<std::string>(RecordLines, "empty");
    Engine::Guarded<std::optional<std::string>> Adid;
};

State& GetState() {
    static NYX::RunState<State> s_State;
    return *s_State;
}

std::string RecordPath() {
    return Base::Path::Combine(Application::PersistentDataPath(), "adjustattributioninfo.info");
}

void LoadAttribution() {
    try {
        const std::string text = Base::File::Exists(RecordPath()) ? Base::File::ReadText(RecordPath()) : "";
        std::vector<std::string> lines = Base::Split(text, '\n');
        // A missing file gives an empty text and so too few lines; the "empty" placeholders then
        // stay in the record. A file with fewer than eight lines is ignored as a whole, not read
        // in part.
        if (lines.size() < RecordLines) {
            return;
        }
        KVN_LOG("LoadAttribution content: " + text);
        // Cuts whatever follows the eighth line, such as an empty piece after the final line break
        // that SaveAttribution writes.
        lines.resize(RecordLines);
        GetState().Record = std::move(lines);
    } catch (const std::exception& error) {
        D::Error("LoadAttribution Exception: {0}", error.what());
    }
}

void SaveAttribution() {
    try {
        const std::string text = Base::Join("\n", GetState().Record) + "\n";
        KVN_LOG("SaveAttribution content: " + text);
        Base::File::WriteAtomic(RecordPath(), text);
    } catch (const std::exception& error) {
        // A failed write is only logged. The new values stay in memory and go out with the next
        // save, which takes another changed field.
        D::Error("SaveAttribution Exception: {0}", error.what());
    }
}

void UpdateAttribution(const Attribution& attribution) {
    bool changed = false;
    for (size_t i = 0; i < AttributionLines.size(); ++i) {
        // A line break would shift every later field on the next load.
        std::string value = attribution.*AttributionLines[i];
        std::ranges::replace_if(value, [](char c) { return c == '\r' || c == '\n'; }, ' ');
        // Index 0 is the device id, so the fields are shifted by one: Network (i = 0) goes to
        // Record[1] and TrackerToken (i = 6) to Record[7].
        std::string& stored = GetState().Record[i + 1];
        // An empty value never erases a stored one, so an attribution that fills only some fields
        // updates just those.
        if (!value.empty() && value != stored) {
            stored = std::move(value);
            changed = true;
        }
    }
    if (changed) {
        SaveAttribution();
    }
}

void AttributionChangedDelegate(const Attribution& attribution) {
    Engine::Log::Info("Attribution changed");
    // The attribution is captured by value, since the work may run after this call has returned
    // and the reference is gone. The record is thus changed on the main thread only.
    SDKManager::RunOnMainThread({[attribution](const Base::Value&) { UpdateAttribution(attribution); }, {}});
}

// The single gate for events. `member` is the calling method's name and serves only the log line
// for a dropped event.
void Track(const Adjust::Event& event, const char* member) {
    if (GetState().Inited) {
        Sdk::Get()->TrackEvent(event);
    } else {
        KVN_LOG_IN(member, "!AdjustInited TraceEventAdjust name: {0} Adjust not init?", event.Token);
    }
}

} // namespace

void AdjustAnalytics::Init(bool debugMode, const std::string& facebookAppID, const std::string& channelIdentifier) {
    if (GetState().Inited) {
        KVN_LOG("Adjust has bee initialized already.");
        return;
    }
    // Inited stays false here, so on these platforms later events are dropped with a log line.
    if (Application::IsEditor() || Application::Platform() == Engine::PlatformKind::Windows) {
        return;
    }
    const auto account = KVNConfig::AdjustSettings::CurrentConfig();
    if (!account) {
        D::Error("Adjust stays off: there are no AdjustSettings with a configuration for this package.");
        return;
    }
    // Debug mode means the sandbox with verbose logging; otherwise it is production with logging
    // suppressed. AllowSuppressLogLevel is true exactly when the suppress level is chosen, so the
    // two must change together.
    Adjust::Config config{.AppToken = account->appToken,
                          .Env = debugMode ? Adjust::Environment::Sandbox : Adjust::Environment::Production,
                          .AllowSuppressLogLevel = !debugMode,
                          .Level = debugMode ? Adjust::LogLevel::Verbose : Adjust::LogLevel::Suppress,
                          .SendInBackground = true,
                          .OnAttributionChanged = AttributionChangedDelegate,
                          .FacebookAppId = facebookAppID};
    if (!facebookAppID.empty()) {
        KVN_LOG("[Meta Install Referrer] Set Facebook App ID: " + facebookAppID);
    }
    LoadAttribution();
    if (channelIdentifier == "huawei") {
        Java::Class("com.adjust.sdk.oaid.AdjustOaid")
            .CallStatic("readOaid", Android::AndroidUtility::GetCurrentActivity());
    }
    Sdk::Get()->Init(std::move(config));
    // The id comes through a callback, so GetADID may still find none after Init has returned.
    Sdk::Get()->GetAdid([](const std::string& adid) { GetState().Adid.Set(adid); });
    // Raised last: if the SDK's start throws, events stay dropped and a later Init can try again.
    GetState().Inited = true;
    KVN_LOG("Adjust initialize succeed.");
}

void AdjustAnalytics::TraceEvent(const std::string& name) {
    TraceEventAdjust(name, {}, {});
}

void AdjustAnalytics::TraceEvent(const std::string& name, const std::string& parameterName, double parameterValue) {
    TraceEventAdjust(name, parameterName, Base::ToText(parameterValue));
}

void AdjustAnalytics::TraceEventAdjust(const std::string& name, const std::string& parameterName,
                                       const std::string& parameterValue) {
    Adjust::Event event{.Token = name};
    if (!parameterName.empty()) {
        event.CallbackParameters.emplace_back(parameterName, parameterValue);
    }
    Track(event, __func__);
}

void AdjustAnalytics::TracePurchase(const std::string& name, float price) {
    Track({.Token = name, .Revenue = price, .Currency = "USD"}, __func__);
}

void AdjustAnalytics::AddSessionCallbackParameter(const std::string& key, const std::string& value) {
    if (GetState().Inited) {
        Sdk::Get()->AddGlobalCallbackParameter(key, value);
    } else {
        // Nothing is queued. A parameter given before Init is lost and has to be added again
        // afterwards.
        KVN_LOG("!AdjustInited AddSessionCallbackParameter key: {0} value: {1}", key, value);
    }
}

std::string AdjustAnalytics::GetADID() {
    if (Application::IsEditor()) {
        return {};
    }
    // Read once, so that the check below and the returned value agree even if the id arrives in
    // between.
    const std::optional<std::string> adid = GetState().Adid.Read();
    if (!GetState().Inited) {
        D::Error("Adjust has not been initialized.");
    } else if (!adid) {
        D::Error("Adid has not been retrieved yet.");
    }
    return adid.value_or("");
}

void AdjustAnalytics::OnApplicationPause(bool pause) {
    if (GetState().Inited) {
        pause ? Sdk::Get()->OnPause() : Sdk::Get()->OnResume();
    }
}

} // namespace KVN
