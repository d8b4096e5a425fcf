#pragma once

#include "boot/Hooks.h"
#include "boot/ProcessState.h"
#include "boot/application/AppInfos.h"
#include "boot/screens/LoginUIProxy.h"
#include "boot/screens/LogoBackground.h"
#include "boot/screens/LogoMessage.h"

#include <tuple>

namespace Testing {

/// The boot as at launch, for a test after another: what the boot keeps for its run, the build's facts as the
/// process began with them (tests play other builds), and what tests set in the game code's place (the developer
/// tools' hook, the box's pay total and invader check, the screens bound to the login progress: a loading screen or
/// video that an earlier test bound would show, with its message box and the box's hooks, in this one too).
inline void StartBootAfresh() {
    using KVN::AppInfos;
    static const auto s_Build = std::tuple(AppInfos::IsDebug, AppInfos::IsDomesticEdition, AppInfos::BuildVersion);
    std::tie(AppInfos::IsDebug, AppInfos::IsDomesticEdition, AppInfos::BuildVersion) = s_Build;
    KVN::Boot::StartAfresh();
    KVN::Boot::Hooks::EvaluationService = nullptr;
    LogoMessage::LogoMessage::GetPayTotalFunc = {};
    LogoMessage::LogoMessage::IsZvZInvader = {};
    KVN::LogoBackground::DisableBackground = false;
    using ::UI::LoginUIProxy;
    LoginUIProxy::SyncLoginProgress.Clear();
    LoginUIProxy::ToggleNetworkErrorMark.Clear();
    LoginUIProxy::OnShowProgress.Clear();
    LoginUIProxy::OnHideProgress.Clear();
    LoginUIProxy::IsHideProgress.Clear();
    LoginUIProxy::OnRefreshBackground.Clear();
}

} // namespace Testing
