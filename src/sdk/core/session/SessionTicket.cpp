#include "sdk/core/session/SessionTicket.h"

#include "base/text/Strings.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/log/LogUtil.h"

#include <atomic>

namespace NYX {
namespace {

/// Counts the sessions ended so far; a logout while nobody was logged in ends one too, so that a login asked before
/// it cannot land after it.
std::atomic<uint64_t>& Ended() {
    static std::atomic<uint64_t> s_Ended{0};
    return s_Ended;
}

/// Counts the sessions that another account's session replaced so far.
std::atomic<uint64_t>& Replaced() {
    static std::atomic<uint64_t> s_Replaced{0};
    return s_Replaced;
}

} // namespace

SessionTicket SessionTicket::Current() {
    return {Ended().load(), Replaced().load(), std::string(Base::Trim(SDKContext::Instance().AccountId()))};
}

void SessionTicket::EndSessions() noexcept {
    ++Ended();
}

void SessionTicket::SessionReplaced() noexcept {
    ++Replaced();
}

bool SessionTicket::Gone() const {
    // Another account: also the first account of a login that another one overtook while nobody was logged in.
    return Ended().load() != m_Generation || Replaced().load() != m_Replaced ||
           !Base::EqualsIgnoreCase(Base::Trim(SDKContext::Instance().AccountId()), m_Account);
}

bool SessionTicket::Drops(std::string_view what) const {
    if (!Gone()) {
        return false;
    }
    NYX_LOG("{0} answered after the session it was asked for ended or was replaced: dropped", what);
    return true;
}

} // namespace NYX
