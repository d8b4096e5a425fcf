// What peers do wrong, logged so that a flood of them cannot fill the log.
#pragma once

#include "platform/engine/Log.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

namespace Net::Common {

/// Hostile peers can fail by the thousand each second, and the log file is kept in the player's data folder: of each
/// kind only the first few and every thousandth after them are logged, with the count so far, and without a stack,
/// since the fault is the peer's and not this program's.
class PeerLog {
public:
    static constexpr uint64_t FirstLines = 10;
    static constexpr uint64_t LinesEvery = 1000;

    /// `counted` names what the count counts, as in "(12 dropped so far)".
    PeerLog(std::string_view counted, Engine::LogType type) : m_Counted(counted), m_Type(type) {}

    /// Counts one; logs the line when its turn has come.
    void Note(std::string_view line);
    /// The same, making the line only when it is logged: a flood costs its count and no text.
    template <std::invocable Line>
    void Note(const Line& line) {
        if (const uint64_t count = ++m_Count; Due(count)) {
            Write(count, line());
        }
    }
    [[nodiscard]] uint64_t Count() const noexcept { return m_Count; }

private:
    [[nodiscard]] static bool Due(uint64_t count) noexcept { return count <= FirstLines || count % LinesEvery == 0; }
    void Write(uint64_t count, std::string_view line) const;

    const std::string_view m_Counted;
    const Engine::LogType m_Type;
    std::atomic<uint64_t> m_Count = 0;
};

/// One server's logs of its peers, each kind counted apart.
struct PeerLogs {
    PeerLog Full{"dropped", Engine::LogType::Warning};
    PeerLog Address{"dropped", Engine::LogType::Warning};
    PeerLog Replaced{"dropped", Engine::LogType::Warning};
    PeerLog Idle{"dropped", Engine::LogType::Warning};
    /// Keyed clients that wait for a slot of their address.
    PeerLog Waiting{"waited", Engine::LogType::Log};
    PeerLog Accepted{"accepted", Engine::LogType::Log};
    /// Kept by the connections' handlers, for their own line on a connection's start.
    PeerLog Connected{"connected", Engine::LogType::Log};
    PeerLog KeyExchangeFailed{"failed", Engine::LogType::Warning};
    PeerLog ReadingEnded{"ended", Engine::LogType::Log};
    PeerLog ConnectionFailed{"failed", Engine::LogType::Warning};
    PeerLog NotReading{"closed", Engine::LogType::Warning};
    /// Kept by the connections' handlers, for the reply form a peer asks for, as every tool does.
    PeerLog FormChosen{"asked", Engine::LogType::Log};
};

/// Notes a line about a peer: in its server's counted log of that kind or, for a connection that no server counts (a
/// client's own, to its game server), in the engine log as `otherwise`. The line is made only when it is written.
template <std::invocable Line>
void NotePeer(PeerLogs* logs, PeerLog PeerLogs::* kind, Engine::LogType otherwise, const Line& line) {
    if (logs != nullptr) {
        (logs->*kind).Note(line);
    } else {
        Engine::Log::Write(otherwise, line());
    }
}

} // namespace Net::Common
