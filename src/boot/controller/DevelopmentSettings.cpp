#include "boot/controller/DevelopmentSettings.h"

#include "app/logging/LogDispatcher.h"
#include "base/ScopeExit.h"
#include "base/codec/Json.h"
#include "boot/Hooks.h"
#include "boot/ProcessState.h"
#include "boot/application/AppInfos.h"
#include "boot/application/AppSettings.h"
#include "boot/application/DeepLinkManager.h"
#include "boot/controller/GameBoot.h"
#include "boot/hotfix/GSHotfix.h"
#include "core/device/AndroidUtility.h"
#include "core/diagnostics/Dumper.h"
#include "core/sdk/SDKManager.h"
#include "integrations/hub/SDKHandler.h"
#include "integrations/wrappers/FirebaseCrashlytics.h"
#include "platform/engine/Application.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Waits.h"
#include "platform/engine/web/WebRequest.h"
#include "platform/vendors/AutomationAgent.h"
#include "platform/vendors/Vendor.h"

namespace KVN::Boot {
namespace {

using namespace Engine;
using Android::AndroidUtility;
using Base::Task;

constexpr int EvaluatorPort = 9999;

bool& StrictModeOpened() {
    static Base::Renewable<bool> s_Opened(ProcessStates());
    return *s_Opened;
}

void ActivateChild(std::string_view name) {
    const auto root = GameBoot::LogoRoot();
    if (const auto child = root ? root->GetTransform()->Find(name) : Ref<Transform>()) {
        child->GetSceneObject()->SetActive(true);
    }
}

Task<> PollStrictExceptionLog() {
    co_await WaitUntil([] {
        const auto crashReports = SDKManager::Get<FirebaseCrashlytics>();
        return crashReports && crashReports->Initialized();
    });
    while (true) {
        // The framework answers an empty text while no violation is waiting.
        if (const auto report = AndroidUtility::PollStrictExceptionLog(); report && !report->empty()) {
            SDKHandler::TraceApplicationLog("anr", *report);
        } else {
            co_await Delay(1);
        }
        co_await NextFrame();
    }
}

void OpenStrictMode() {
    if (AppInfos::IsDebug && !std::exchange(StrictModeOpened(), true) && AndroidUtility::OpenStrictMode(true)) {
        PollStrictExceptionLog().Forget();
    }
}

void SetupAirTest() {
    if (!::DeepLinkManager::ContainsKey("air-test") || !AppSettings::Current().AllowDebugLinks) {
        return;
    }
    if (const auto agent = Vendors::Vendor<Vendors::AutomationAgent>::Find()) {
        agent->Start();
    }
    AppInfos::SetAirTest(true);
}

std::string DumpValue(const Base::Value& value, size_t limit) {
    try {
        return Base::Json::Write(value, Base::Json::Style::Indented, limit);
    } catch (const Base::ArgumentException&) {
        // It holds objects, which only the dumper can look into.
        return Dumper::DumpAsString(value, {}, limit);
    }
}

void SilenceDevToolsInit() {
    const bool linkAsks = ::DeepLinkManager::GetBool("remote-debug") && AppSettings::Current().AllowDebugLinks;
    if (const auto evaluator = Hooks::EvaluationService; evaluator && (AppInfos::IsDebug || linkAsks)) {
        evaluator->Run(EvaluatorPort, true);
        evaluator->RegisterDumper(&DumpValue);
    }
    if (AppInfos::IsDebug && !Application::IsEditor()) {
        ActivateChild("Reporter");
    }
}

Task<> PingInternalNet() {
    if (AppInfos::IsDebug) {
        AppInfos::SetIsIntranet(true);
        co_return;
    }
    const std::string url = AppSettings::Current().InternalNetworkUrl;
    if (url.empty()) {
        co_return;
    }
    const auto request = WebRequest::Get(url);
    co_await request->Send();
    if (!request->Succeeded() || request->ResponseCode() != 200) {
        co_return;
    }
    // The tools start as in a debug run; everything else keeps its release behaviour.
    const Base::ScopeExit restore(
        [wasDebug = std::exchange(AppInfos::IsDebug, true)] { AppInfos::IsDebug = wasDebug; });
    GameState::GSHotfix::SetLoadPdb(true);
    AppInfos::SetIsIntranet(true);
    SilenceDevToolsInit();
    OpenStrictMode();
}

} // namespace

void InitializeDevelopmentSettings() {
    Screen::SetSleepTimeout(Screen::NeverSleep);
    if (AppInfos::IsDebug) {
        ActivateChild("Dev");
    }
    OpenStrictMode();
    SetupAirTest();
    SilenceDevToolsInit();
    LogDispatcher::Init();
    PingInternalNet().Forget();
}

} // namespace KVN::Boot
