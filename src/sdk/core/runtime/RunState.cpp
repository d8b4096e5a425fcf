#include "sdk/core/runtime/RunState.h"

#include "base/Immortal.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX {

Base::Renewals& Detail::RunStates() {
    static Base::Immortal<Base::Renewals> s_States;
    return *s_States;
}

RunTicket::RunTicket() : m_Run(std::make_shared<Run>()) {}

RunTicket RunTicket::Current() {
    // Lives as long as the run: ForgetRun ends it with every other state of the run.
    struct ProcessRun {
        ProcessRun() = default;
        ProcessRun(const ProcessRun&) = delete;
        ProcessRun& operator=(const ProcessRun&) = delete;
        ~ProcessRun() { Ticket.End(); }

        RunTicket Ticket;
    };
    static RunState<ProcessRun> s_Run;
    return s_Run->Ticket;
}

void RunTicket::End() const {
    const std::lock_guard lock(m_Run->Mutex);
    m_Run->Ended = true;
}

bool RunTicket::Ended() const {
    const std::lock_guard lock(m_Run->Mutex);
    return m_Run->Ended;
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
