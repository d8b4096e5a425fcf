/*
 * Starts crash reporting from the project's BuglyConfig, and passes the user and scene on to the
 * vendor's reporter, which is fetched anew for each call.
 */
#include "core/sdk/Bugly.h"

#include "core/settings/RegisterSetting.h"
#include "platform/vendors/CrashReporter.h"
#include "platform/vendors/Vendor.h"

namespace KVN {
namespace {

using Reporter = Vendors::Vendor<Vendors::CrashReporter>;

} // namespace

void BuglyConfig::RegisterType() {
    Settings::RegisterSetting<BuglyConfig>()
        .Field("AppIdAndroid", &BuglyConfig::AppIdAndroid)
        .Field("AppKeyAndroid", &BuglyConfig::AppKeyAndroid)
        .Field("AppIdIOS", &BuglyConfig::AppIdIOS)
        .Field("AppKeyIOS", &BuglyConfig::AppKeyIOS);
}

void Bugly::Init(bool debugMode) {
    const auto config = Settings::ProjectSettings::Get<BuglyConfig>();
    if (!config) {
        return;
    }
    const auto reporter = Reporter::Get();
    // Comes before Init, so the mode is already set when the reporter starts.
    reporter->SetDebugMode(debugMode);
    reporter->Init(config->AppIdAndroid);
    reporter->EnableExceptionHandler();
}

// Does not look at the config, so the call reaches the reporter even if Init returned early.
void Bugly::SetUserId(std::string_view userId) {
    Reporter::Get()->SetUserId(userId);
}

void Bugly::SetScene(int sceneId) {
    Reporter::Get()->SetScene(sceneId);
}

} // namespace KVN
