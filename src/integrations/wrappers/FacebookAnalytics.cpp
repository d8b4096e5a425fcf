/*
 * Starts the Facebook SDK and forwards app events and purchases to it. InitFacebook is the shared
 * way in: it selects the app id first and then starts the SDK, or answers at once if that has been
 * done. FacebookAnalytics keeps a flag of its own, and its event methods log a line and drop the
 * event while that flag is down.
 */
#include "integrations/wrappers/FacebookAnalytics.h"

#include "base/codec/Json.h"
#include "core/device/AndroidUtility.h"
#include "core/log/D.h"
#include "integrations/hub/Providers.h"
#include "platform/engine/Application.h"
#include "platform/vendors/Facebook.h"
#include "platform/vendors/Vendor.h"
#include "sdk/core/runtime/RunState.h"

namespace {

using Engine::Application;
using Facebook = Vendors::Vendor<Vendors::Facebook>;

// Separate from the SDK's own IsInitialized, because another user of InitFacebook, such as
// FacebookShare, can start Facebook without analytics having been set up.
bool& Initialized() {
    static NYX::RunState<bool> s_Initialized;
    return *s_Initialized;
}

bool CheckInitialized(const char* member) {
    if (!Initialized()) {
        KVN_LOG_IN(member, "Facebook not initialized");
    }
    return Initialized();
}

void LogAppEvent(const std::string& name, const Base::ValueMap& parameters, const char* member) {
    if (CheckInitialized(member)) {
        Facebook::Get()->LogAppEvent(name, parameters);
        KVN_LOG_IN(member, "TraceEvent: " + name);
    }
}

} // namespace

namespace SDK {

void FacebookUtility::InitFacebook(std::function<void()> onInit) {
    if (Application::Platform() == Engine::PlatformKind::Android) {
        // Only an index of 1 or more changes the selection; with 0 or less the SDK keeps the app
        // it has selected.
        if (const int index = KVN::Android::AndroidUtility::GetIntFromMetaData("facebookAppIndex"); index >= 1) {
            TrySetSelectedAppIndex(index);
        }
    }
    // The selection above comes first, so that the start already uses the chosen app id.
    if (const auto facebook = Facebook::Get(); !facebook->IsInitialized()) {
        facebook->Init(std::move(onInit));
    } else if (onInit) {
        onInit();
    }
}

void FacebookUtility::TrySetSelectedAppIndex(int index) {
    const auto facebook = Facebook::Get();
    // With two app ids, 0 and 1 are accepted and 2 is refused.
    if (index < 0 || index >= facebook->AppCount()) {
        KVN::D::Error("Invalid facebook app index: {0}, it should be [0, {1}), now use the default value: {2}", index,
                      facebook->AppCount(), facebook->SelectedAppIndex());
        return;
    }
    KVN_LOG("Set facebook app index: {0}", index);
    facebook->SetSelectedAppIndex(index);
}

} // namespace SDK

namespace KVN {

void FacebookAnalytics::Init(bool /*debugMode*/) {
    // Reset before the editor check, so that events stay dropped in the editor even if the flag
    // was up.
    Initialized() = false;
    if (Application::IsEditor()) {
        return;
    }
    ::SDK::FacebookUtility::InitFacebook([] {
        Facebook::Get()->ActivateApp();
        KVN_LOG_IN("Init", "SDK init complete");
    });
    // Raised when the start has been requested, without waiting for the callback above.
    Initialized() = true;
}

std::string FacebookAnalytics::AppID() {
    return Facebook::Get()->AppId();
}

void FacebookAnalytics::LogEvent(const std::string& name) {
    LogAppEvent(name, {}, __func__);
}

void FacebookAnalytics::TraceEvent(const std::string& name, const std::string& parameterName,
                                   const Base::Value& parameterValue) {
    LogAppEvent(name, {{parameterName, parameterValue}}, __func__);
}

void FacebookAnalytics::TracePurchase(const IPurchaseInfo& info) {
    if (!CheckInitialized(__func__)) {
        return;
    }
    // A purchase does not go through LogAppEvent, since the SDK takes price and currency in a call
    // of its own. The item count is sent as text.
    const Base::ValueMap parameters{{"fb_num_items", std::to_string(info.ItemCount())},
                                    {"fb_content_type", info.ProductType()},
                                    {"fb_content_id", info.ProductId()}};
    Facebook::Get()->LogPurchase(info.Price(), info.Currency(), parameters);
    KVN_LOG("Purchased {0} {1}, params={2}", info.Price(), info.Currency(), Base::Json::Write(parameters));
}

} // namespace KVN
