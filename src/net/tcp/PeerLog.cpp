/*
 * Counts and logs peer events; the atomic increment's own result decides, so concurrent callers
 * never share a turn.
 */
#include "net/tcp/PeerLog.h"

#include <fmt/format.h>

namespace Net::Common {

void PeerLog::Note(std::string_view line) {
    if (const uint64_t count = ++m_Count; Due(count)) {
        Write(count, line);
    }
}

void PeerLog::Write(uint64_t count, std::string_view line) const {
    Engine::Log::Write(m_Type, fmt::format("{} ({} {} so far)", line, count, m_Counted));
}

} // namespace Net::Common
