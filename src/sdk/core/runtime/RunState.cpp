#include "sdk/core/runtime/RunState.h"

#include "base/Immortal.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX {

Base::Renewals& Detail::RunStates() {
    static Base::Immortal<Base::Renewals> s_States;
    return *s_States;
}

RunTicket RunTicket::Current() {
    // Lives as long as the run: ForgetRun ends it with every other state of the run.
    struct Run {
        std::shared_ptr<const bool> Alive = std::make_shared<const bool>(true);
    };
    static RunState<Run> s_Run;
    return RunTicket(s_Run->Alive);
}

bool RunTicket::Drops(std::string_view what) const {
    if (!Ended()) {
        return false;
    }
    NYX_LOG("{0} answered after the run that asked for it ended: dropped", what);
    return true;
}

void ForgetRun() {
    Detail::RunStates().RenewAll();
}

} // namespace NYX
