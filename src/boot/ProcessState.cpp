#include "boot/ProcessState.h"

#include "base/Immortal.h"
#include "boot/application/PlatformInfo.h"
#include "boot/controller/DownloadStatistics.h"
#include "boot/hotfix/GSHotfix.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "boot/screens/LoadingVideoMgr.h"
#include "boot/screens/LogoLoading.h"

namespace KVN::Boot {

Base::Renewals& ProcessStates() {
    static Base::Immortal<Base::Renewals> s_States;
    return *s_States;
}

void StartAfresh() {
    // These first let go of what they hold in an orderly way: their event handlers, timers and screens, and the game
    // states that wait for deferred modules.
    DownloadStatistics::DeInit();
    GameState::GSHotfix::StopAwaitingGroups();
    LogoLoading::StartAfresh();
    LoadingVideoMgr::Release();
    PlatformInfo::Release();
    ::UI::CommonMsgUIProxy::RestoreDefaults();
    ProcessStates().RenewAll();
}

} // namespace KVN::Boot
