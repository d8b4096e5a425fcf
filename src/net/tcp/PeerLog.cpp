#include "net/tcp/PeerLog.h"

#include <fmt/format.h>

namespace Net::Common {

void PeerLog::Note(std::string_view line) {
    const uint64_t count = ++m_Count;
    if (count <= FirstLines || count % LinesEvery == 0) {
        Engine::Log::Write(m_Type, fmt::format("{} ({} {} so far)", line, count, m_Counted));
    }
}

} // namespace Net::Common
