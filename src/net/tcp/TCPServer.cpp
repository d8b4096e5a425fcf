#include "net/tcp/TCPServer.h"

#include "base/ScopeExit.h"
#include "net/BuildKeys.h"
#include "net/tcp/KeyExchange.h"
#include "net/tcp/Packs.h"
#include "net/tcp/PeerLog.h"
#include "net/tcp/Rsa.h"
#include "net/tcp/TCPConnection.h"
#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <thread>
#include <unordered_map>

namespace Net::Common {
namespace {

// A failure such as running out of descriptors would otherwise come again at once.
constexpr std::chrono::milliseconds PauseAfterFailedAccept(100);

} // namespace

namespace Detail {

/// The slots of the clients that are keying or connected, counted by address; a client holds one from its accept to its
/// close. So that no host can lock the others out, an address holds only a few slots and a few of those keying, and
/// the last slots go only to an address that holds none. A client that finds no room takes the place of its own
/// address's oldest key exchange that has heard nothing from its peer: connections that never key cannot keep out one
/// that keys at once. With every slot taken, a client from an address that holds none takes the place of the oldest
/// exchange of any address. Failing that, a client that completes its key exchange takes the slot of a connection
/// that owes its peer nothing, the longest idle first, or else of the one busiest lately, never of one its handler
/// keeps (a newcomer owed its first answer): of its own address when that address holds all it may, of any
/// otherwise. A client that has itself kept the handlers busy lately, as one that reconnects at once has, takes the
/// busiest first and an idle one's slot only after: busy clients that come again take each other's slots, not that
/// of a developer pausing between two lines. A client of an address that
/// holds all it may, where every other connection is new, is refused rather than take the slot of the one answered
/// before them: a client gets no slot by coming again and again. Everything local comes from one address, so idle or
/// busy connections from there cannot keep a developer out either. A keyed client of an address that holds all it
/// may, where none may give way (every one a newcomer, say), waits for the next slot that address frees, the oldest
/// waiting first, for a bounded time: a flood's connections that come again queue behind a developer who came first.
class SlotTable : public std::enable_shared_from_this<SlotTable> {
public:
    struct Limits {
        int Total = 0;
        int PerAddress = 0;
        int KeyingPerAddress = 0;
        int ForNewAddresses = 0;
        /// How many keyed clients of one address may wait for its next free slot, and how long each at most.
        int WaitingPerAddress = 0;
        std::chrono::milliseconds Wait{};
        /// What that wait is counted by: the server's idle clock, which a server that lives on the game's frames
        /// counts by the engine's.
        IdleClock Clock = SteadyTime;
    };

    /// Given back when its connection closes or the last holder lets go, unless its key exchange was given up to a
    /// newer client first.
    class Slot {
    public:
        Slot(std::shared_ptr<SlotTable> table, std::string address, SocketPtr socket)
            : m_Table(std::move(table)), m_Address(std::move(address)), m_Socket(std::move(socket)) {}
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot() { m_Table->Release(*this); }

        /// The exchange under way in it, which tells whether its peer has begun to key.
        void Watch(const std::shared_ptr<KeyExchangeStep>& exchange) { m_Table->Watch(*this, exchange); }
        /// False when the key exchange was given up meanwhile, or found no connection to take the place of, or was
        /// refused one (`why` then says why): no connection may be made then. `replaced` is the connection whose
        /// place it took, for the caller to close, and `why` says which kind it was. `busyLately` is how busy the
        /// newcomer has kept the handlers lately. It may first wait, on the caller's thread, for a slot of its
        /// address to free; `waits` is told as it begins to.
        [[nodiscard]] bool MarkKeyed(std::shared_ptr<TCPConnection>& replaced, std::string_view& why,
                                     std::optional<std::chrono::milliseconds> busyLately,
                                     const std::function<void()>& waits) {
            return m_Table->MarkKeyed(*this, replaced, why, busyLately, waits);
        }
        [[nodiscard]] const std::string& Address() const noexcept { return m_Address; }
        /// The connection made in it, which may then give its slot up while idle.
        void Attach(const std::shared_ptr<TCPConnection>& connection) { m_Table->Attach(*this, connection); }
        /// Frees it now, though its exchange's reader may still hold it for a moment: a closed connection leaves the
        /// server's set only once its slot is free, so that a client that finds the set empty finds room too.
        void GiveBack() { m_Table->Release(*this); }

    private:
        friend class SlotTable;

        const std::shared_ptr<SlotTable> m_Table;
        const std::string m_Address;
        const std::weak_ptr<Net::Socket> m_Socket;
        // Guarded by the table's lock.
        std::weak_ptr<KeyExchangeStep> m_Exchange;
        std::weak_ptr<TCPConnection> m_Connection;
        bool m_Keyed = false;
        bool m_Released = false;
        /// Taken beyond the limits: once keyed it takes the place of a connection that can give its slot up, of its
        /// own address, or of any when its address held none.
        bool m_Pending = false;
        bool m_FromAny = false;
        /// What wakes it while it waits for a slot of its address to free, once it has one.
        SocketWaiter* m_Waiter = nullptr;
        /// When its exchange began, counted across every address.
        uint64_t m_Order = 0;
    };

    static constexpr std::string_view ReplacesIdle = "replaces the longest idle connection";
    static constexpr std::string_view ReplacesBusiest = "replaces the connection busiest lately";
    static constexpr std::string_view NoRoom = "no connection makes room";
    static constexpr std::string_view RefusedForNew = "every other connection from that address has just come";
    static constexpr std::string_view Stopped = "the server has stopped";

    explicit SlotTable(Limits limits) : m_Limits(limits) {}

    /// Null, with why, when there is no room for a client of that address.
    [[nodiscard]] std::shared_ptr<Slot> Take(const std::string& address, const SocketPtr& socket,
                                             std::string_view& refusal) {
        auto slot = std::make_shared<Slot>(shared_from_this(), address, socket);
        SocketPtr replaced;
        Held held;
        {
            const std::lock_guard lock(m_Mutex);
            if (m_Stopped) {
                slot->m_Released = true;
                refusal = Stopped;
                return nullptr;
            }
            Holder& holder = m_ByAddress[address];
            if (std::ssize(holder.Keying) < m_Limits.KeyingPerAddress && HasRoomFor(holder)) {
                ++holder.Total;
                ++m_Total;
            } else if (!holder.Keying.empty() && (HasUnheard(holder, held) || !MayJoin(holder, held))) {
                // The newcomer takes over the slot of the exchange it replaces.
                replaced = GiveUp(holder, *slot, held);
                refusal = "replaces the oldest key exchange from that address";
            } else if (Holder* other = holder.Total == 0 ? OldestKeying() : nullptr) {
                // Every slot is taken and this address holds none: the oldest exchange under way, of any address,
                // gives its slot up, so that half-open connections from many addresses cannot keep out a client
                // that keys at once.
                replaced = GiveUp(*other, *slot, held);
                --other->Total;
                if (other->Total == 0) {
                    EraseHolder(*other);
                }
                ++holder.Total;
                refusal = "replaces the oldest key exchange";
            } else if (MayJoin(holder, held)) {
                // It may take a connection's place once it has keyed, or wait for its address's next free slot; until
                // then it holds a slot beyond the limits, as one of its address's few exchanges.
                slot->m_Pending = true;
                slot->m_FromAny = holder.Total == 0;
                ++holder.Total;
                ++m_Total;
            } else {
                slot->m_Released = true;
                refusal = holder.Total >= m_Limits.PerAddress ? "too many connections from that address"
                                                              : "too many connections";
                if (holder.Total == 0) {
                    m_ByAddress.erase(address);
                }
                return nullptr;
            }
            slot->m_Order = ++m_Taken;
            holder.Keying.push_back(slot.get());
        }
        if (replaced) {
            replaced->Close();
        }
        return slot;
    }

    /// Ends every key exchange under way, wherever it reads, and refuses every client from now on: an exchange that
    /// has begun reading on a thread of its own would otherwise keep its socket and thread until its deadline, and
    /// one that completes would be answered by a server that has stopped.
    void Stop() {
        std::vector<SocketPtr> keying;
        {
            const std::lock_guard lock(m_Mutex);
            m_Stopped = true;
            for (const auto& [address, holder] : m_ByAddress) {
                for (const Slot* slot : holder.Keying) {
                    if (SocketPtr socket = slot->m_Socket.lock()) {
                        keying.push_back(std::move(socket));
                    }
                }
                for (const Slot* slot : holder.Waiting) {
                    if (slot->m_Waiter) {
                        slot->m_Waiter->Wake();
                    }
                }
            }
        }
        for (const SocketPtr& socket : keying) {
            socket->Close();
        }
    }

private:
    /// The exchanges and connections looked at under the lock. An exchange whose reader has just ended, or a closed
    /// connection, may be held by nothing else: let go under the lock, it would free its slot there, and so take the
    /// lock again on the same thread. They are let go once the lock is.
    using Held = std::vector<std::shared_ptr<const void>>;

    struct Holder {
        int Total = 0;
        /// Oldest first.
        std::deque<Slot*> Keying;
        std::vector<Slot*> Keyed;
        /// Keyed beyond the limits and waiting for a slot of the address to free, oldest first.
        std::deque<Slot*> Waiting;
    };

    enum class Placement { Placed, Wait, Refused };

    /// How many of the address's slots are held beyond the limits, by exchanges or by keyed clients waiting.
    static int PendingOf(const Holder& holder) {
        const auto keying = std::ranges::count_if(holder.Keying, [](const Slot* slot) { return slot->m_Pending; });
        return static_cast<int>(keying + std::ssize(holder.Waiting));
    }

    /// Whether a slot within the limits is free for a client of that address: the address holds fewer than it may,
    /// and the slots held, less those kept for addresses that hold none, are not all taken. Slots held beyond the
    /// limits, by exchanges that will take a connection's place or by keyed clients waiting, count for neither: they
    /// would otherwise use up the slots kept for new addresses.
    bool HasRoomFor(const Holder& holder) const {
        const int heldHere = holder.Total - PendingOf(holder);
        int pendingInAll = 0;
        for (const auto& [address, other] : m_ByAddress) {
            pendingInAll += PendingOf(other);
        }
        const int shared = heldHere == 0 ? m_Limits.Total : m_Limits.Total - m_Limits.ForNewAddresses;
        return heldHere < m_Limits.PerAddress && m_Total - pendingInAll < shared;
    }

    /// Whether a client of that address, once keyed, may take a connection's place, or else wait for the address's
    /// next free slot: it holds all it may, or as many as that with those beyond the limits, every one of its
    /// connections is kept by its handler as a newcomer or about to be, and fewer than the bound wait for a slot.
    bool MayJoin(const Holder& holder, Held& held) {
        if (CanMakeRoom(holder, held)) {
            return true;
        }
        return holder.Total >= m_Limits.PerAddress && PendingOf(holder) < m_Limits.WaitingPerAddress &&
               std::ssize(holder.Keying) < m_Limits.KeyingPerAddress && AllNewBut(holder, nullptr, held);
    }

    /// Finds a keyed client beyond the limits its place: a slot that has come free meanwhile, or else that of a
    /// connection that may give way. Failing that it may wait, when `mayWait` and its address holds slots and has
    /// room in its queue; else it is refused, with why when that is not a want of room.
    Placement Place(Slot& slot, std::shared_ptr<TCPConnection>& replaced, std::string_view& why,
                    std::optional<std::chrono::milliseconds> busyLately, Held& held, bool mayWait) {
        Holder& own = m_ByAddress[slot.m_Address];
        const auto waitOrRefuse = [&] {
            return mayWait && !slot.m_FromAny && std::ssize(own.Waiting) < m_Limits.WaitingPerAddress
                       ? Placement::Wait
                       : Placement::Refused;
        };
        if (mayWait && !own.Waiting.empty()) {
            // Behind those of its address that came first.
            return waitOrRefuse();
        }
        if (HasRoomFor(own)) {
            // A slot came free during its key exchange, or as it waited.
            slot.m_Pending = false;
            return Placement::Placed;
        }
        const bool busyFirst = (busyLately && *busyLately > std::chrono::milliseconds::zero()) ||
                               (!slot.m_FromAny && MostlyBusy(Replaceable(&own, held)));
        const auto candidates = Replaceable(slot.m_FromAny ? nullptr : &own, held, busyFirst);
        if (candidates.empty()) {
            return waitOrRefuse();
        }
        const HandlerPtr first = candidates.front().Connection->Handler();
        held.push_back(first);
        if (!slot.m_FromAny && first && first->Answered() && AllNewBut(own, candidates.front().Given, held)) {
            // Its address holds all it may, and all of it but the one that would give way came just now: a client
            // that reconnects again and again, or opens its next connection before it closes the last, would
            // otherwise take the slot of the one connection there that has been answered.
            why = RefusedForNew;
            return waitOrRefuse();
        }
        Slot* given = candidates.front().Given;
        given->m_Released = true;
        Holder& from = m_ByAddress[given->m_Address];
        std::erase(from.Keyed, given);
        --m_Total;
        if (--from.Total == 0) {
            EraseHolder(from);
        }
        replaced = candidates.front().Connection;
        why = candidates.front().Idle ? ReplacesIdle : ReplacesBusiest;
        slot.m_Pending = false;
        return Placement::Placed;
    }

    /// Keeps a keyed client, already in its address's queue, waiting for a slot: the next that a connection of its
    /// address frees, the oldest waiting first, or one that the first in line finds as promises end. Refused once it
    /// has waited its bound, its peer has ended, or the server has stopped (`why` then says so).
    Placement AwaitTurn(Slot& slot, std::unique_lock<std::mutex>& lock, std::shared_ptr<TCPConnection>& replaced,
                        std::string_view& why, std::optional<std::chrono::milliseconds> busyLately, Held& held,
                        const std::function<void()>& waits) {
        // Often enough for a promise that ends to be seen soon; a freed slot or a stop wakes it at once.
        constexpr std::chrono::milliseconds Recheck(250);
        const std::chrono::nanoseconds until = m_Limits.Clock() + m_Limits.Wait;
        const SocketPtr socket = slot.m_Socket.lock();
        std::optional<SocketWaiter> waiter;
        bool ended = !socket;
        while (true) {
            Holder& own = m_ByAddress[slot.m_Address];
            Placement placed = slot.m_Pending ? Placement::Wait : Placement::Placed;
            if (m_Stopped) {
                placed = Placement::Refused;
                why = Stopped;
            } else if (placed == Placement::Wait && (ended || m_Limits.Clock() >= until)) {
                placed = Placement::Refused;
            } else if (placed == Placement::Wait && !own.Waiting.empty() && own.Waiting.front() == &slot &&
                       Place(slot, replaced, why, busyLately, held, false) == Placement::Placed) {
                placed = Placement::Placed;
            }
            if (placed != Placement::Wait) {
                std::erase(own.Waiting, &slot);
                slot.m_Waiter = nullptr;
                return placed;
            }
            why = {};
            lock.unlock();
            // What this pass looked at, let go outside the lock: a connection that closed meanwhile is not kept alive
            // by a wait that may go on for long.
            held.clear();
            if (!waiter) {
                waits();
                try {
                    waiter.emplace();
                } catch (const std::exception&) {
                    // No descriptor for it, under a flood: it is refused as by a full server.
                    ended = true;
                }
            } else {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - m_Limits.Clock());
                ended = waiter->WaitForEnd(socket, std::min(left, Recheck));
            }
            lock.lock();
            if (waiter) {
                slot.m_Waiter = &*waiter;
            }
        }
    }

    /// Ends the exchange under way of that address that has heard nothing for longest, or else its oldest; its slot
    /// passes to `newcomer`, who also takes over whether it waits to take a connection's place.
    static SocketPtr GiveUp(Holder& holder, Slot& newcomer, Held& held) {
        auto chosen = holder.Keying.begin();
        for (auto it = holder.Keying.begin(); it != holder.Keying.end(); ++it) {
            const auto exchange = (*it)->m_Exchange.lock();
            held.push_back(exchange);
            if (!exchange || !exchange->Heard()) {
                chosen = it;
                break;
            }
        }
        Slot* given = *chosen;
        holder.Keying.erase(chosen);
        given->m_Released = true;
        newcomer.m_Pending = given->m_Pending;
        newcomer.m_FromAny = given->m_FromAny;
        return given->m_Socket.lock();
    }

    /// The address whose oldest exchange under way began first of all, null when no exchange is under way.
    Holder* OldestKeying() {
        Holder* oldest = nullptr;
        for (auto& [address, holder] : m_ByAddress) {
            if (!holder.Keying.empty() &&
                (!oldest || holder.Keying.front()->m_Order < oldest->Keying.front()->m_Order)) {
                oldest = &holder;
            }
        }
        return oldest;
    }

    static bool HasUnheard(const Holder& holder, Held& held) {
        return std::ranges::any_of(holder.Keying, [&](const Slot* slot) {
            const auto exchange = slot->m_Exchange.lock();
            held.push_back(exchange);
            return !exchange || !exchange->Heard();
        });
    }

    /// Whether a client of that address, once keyed, would find a connection to take the place of, counting those
    /// that already wait to take one: of its own address when that holds any, of any address otherwise.
    bool CanMakeRoom(const Holder& holder, Held& held) {
        if (std::ssize(holder.Keying) >= m_Limits.KeyingPerAddress) {
            return false;
        }
        const auto pending = std::ranges::count_if(holder.Keying, [](const Slot* slot) { return slot->m_Pending; });
        return std::ssize(Replaceable(holder.Total == 0 ? nullptr : &holder, held)) > pending;
    }

    struct Candidate {
        Slot* Given;
        std::shared_ptr<TCPConnection> Connection;
        std::chrono::milliseconds Busy;
        bool Idle;
        /// The connection's last frame as it was looked at: its reader moves it on meanwhile, and a sort by a key that
        /// changes under it orders nothing and may run past the candidates' ends.
        std::chrono::nanoseconds LastFrame;
    };

    /// The keyed connections that may give their slot up, of that address or of any, best first: those whose peer
    /// waits for nothing, the longest idle first, then the busy ones, the busiest lately first; the busy ones first
    /// when `busyFirst`. Of busy ones alike, the one whose last frame came longest ago, and of those the one that came
    /// first, so that the choice does not rest on how the sort orders equals. None that its handler keeps, such as a
    /// newcomer not yet answered, so that every newcomer that keys is heard at least once; nor one whose handler can
    /// tell neither that it is idle nor how busy.
    std::vector<Candidate> Replaceable(const Holder* only, Held& held, bool busyFirst = false) {
        std::vector<Candidate> idle;
        std::vector<Candidate> busy;
        for (auto& [from, holder] : m_ByAddress) {
            if (only && &holder != only) {
                continue;
            }
            for (Slot* slot : holder.Keyed) {
                std::shared_ptr<TCPConnection> connection = slot->m_Connection.lock();
                const HandlerPtr handler = connection ? connection->Handler() : nullptr;
                held.push_back(connection);
                held.push_back(handler);
                if (!handler || !connection->Running() || handler->Promised()) {
                    continue;
                }
                const std::chrono::nanoseconds lastFrame = connection->LastFrameTime();
                if (connection->QueuedBytes() == 0 && handler->OwesNothing()) {
                    idle.push_back({slot, std::move(connection), {}, true, lastFrame});
                } else if (const auto lately = handler->BusyLately()) {
                    busy.push_back({slot, std::move(connection), *lately, false, lastFrame});
                }
            }
        }
        std::ranges::sort(idle, {}, &Candidate::LastFrame);
        std::ranges::sort(busy, [](const Candidate& a, const Candidate& b) {
            if (a.Busy != b.Busy) {
                return a.Busy > b.Busy;
            }
            return a.LastFrame != b.LastFrame ? a.LastFrame < b.LastFrame : a.Given->m_Order < b.Given->m_Order;
        });
        std::vector<Candidate> ordered = std::move(busyFirst ? busy : idle);
        std::ranges::move(busyFirst ? idle : busy, std::back_inserter(ordered));
        return ordered;
    }

    /// Whether more of those that may give way are busy than idle: an address that a busy client floods gives up the
    /// slots of that client's connections, not that of a developer who pauses between lines, however long the
    /// flood's connections stay away when they are closed, or however it renews them. Seven idle connections and a
    /// busy one still give up an idle one's slot.
    static bool MostlyBusy(const std::vector<Candidate>& candidates) {
        const auto idle = std::ranges::count_if(candidates, &Candidate::Idle);
        return std::ssize(candidates) - idle > idle;
    }

    /// Whether every keyed connection of that address but `given` is new: not yet told of its connection, closing,
    /// or kept by its handler as a newcomer.
    static bool AllNewBut(const Holder& holder, const Slot* given, Held& held) {
        return std::ranges::all_of(holder.Keyed, [&](const Slot* slot) {
            if (slot == given) {
                return true;
            }
            std::shared_ptr<TCPConnection> connection = slot->m_Connection.lock();
            const HandlerPtr handler = connection ? connection->Handler() : nullptr;
            held.push_back(connection);
            held.push_back(handler);
            return !handler || !connection->Running() || handler->Promised();
        });
    }

    void EraseHolder(const Holder& holder) {
        std::erase_if(m_ByAddress, [&](const auto& entry) { return &entry.second == &holder; });
    }

    void Watch(Slot& slot, const std::shared_ptr<KeyExchangeStep>& exchange) {
        const std::lock_guard lock(m_Mutex);
        slot.m_Exchange = exchange;
    }

    /// A client beyond the limits may wait here for a slot, on its exchange's own thread.
    bool MarkKeyed(Slot& slot, std::shared_ptr<TCPConnection>& replaced, std::string_view& why,
                   std::optional<std::chrono::milliseconds> busyLately, const std::function<void()>& waits) {
        // Let go once the lock is.
        Held held;
        std::unique_lock lock(m_Mutex);
        if (slot.m_Released || slot.m_Keyed) {
            return !slot.m_Released;
        }
        if (m_Stopped) {
            why = Stopped;
            return false;
        }
        Holder* own = &m_ByAddress[slot.m_Address];
        Placement placed = slot.m_Pending ? Place(slot, replaced, why, busyLately, held, true) : Placement::Placed;
        if (placed == Placement::Wait) {
            // Out of the exchanges under way, so that no newer one takes its place as it waits.
            std::erase(own->Keying, &slot);
            own->Waiting.push_back(&slot);
            placed = AwaitTurn(slot, lock, replaced, why, busyLately, held, waits);
            own = &m_ByAddress[slot.m_Address];
        }
        if (placed != Placement::Placed) {
            return false;
        }
        slot.m_Keyed = true;
        std::erase(own->Keying, &slot);
        own->Keyed.push_back(&slot);
        return true;
    }

    void Attach(Slot& slot, const std::shared_ptr<TCPConnection>& connection) {
        const std::lock_guard lock(m_Mutex);
        slot.m_Connection = connection;
    }

    void Release(Slot& slot) {
        const std::lock_guard lock(m_Mutex);
        if (std::exchange(slot.m_Released, true)) {
            return;
        }
        const auto found = m_ByAddress.find(slot.m_Address);
        if (found == m_ByAddress.end()) {
            return;
        }
        Holder& holder = found->second;
        if (slot.m_Keyed) {
            std::erase(holder.Keyed, &slot);
        } else {
            std::erase(holder.Keying, &slot);
            std::erase(holder.Waiting, &slot);
        }
        --m_Total;
        if (!slot.m_Pending && !holder.Waiting.empty()) {
            // The slot passes to the one of its address that has waited longest.
            Slot* next = holder.Waiting.front();
            holder.Waiting.pop_front();
            next->m_Pending = false;
            if (next->m_Waiter) {
                next->m_Waiter->Wake();
            }
        }
        if (--holder.Total <= 0) {
            m_ByAddress.erase(found);
        }
    }

    const Limits m_Limits;
    std::mutex m_Mutex;
    bool m_Stopped = false;
    int m_Total = 0;
    uint64_t m_Taken = 0;
    std::unordered_map<std::string, Holder> m_ByAddress;
};

} // namespace Detail

namespace {

using Detail::SlotTable;

/// The accepting thread's own copy of what it needs, so that the server may go at any time.
struct Acceptor {
    SocketPtr Listener;
    std::shared_ptr<IHandlerServer> Connections;
    std::shared_ptr<IPack> Pack;
    std::string RsaKey;
    uint8_t CCCFlag;
    std::chrono::milliseconds KeyExchangeTimeout;
    std::chrono::milliseconds IdleLimit;
    IdleClock IdleTime;
    size_t MaxFrame;
    size_t MaxQueued;
    /// Shared by its connections; none without a bound in all.
    std::shared_ptr<SendBudget> Budget;
    std::shared_ptr<SlotTable> Slots;
    /// Where exchanges wait until their peer sends: a flood of connections that never do costs the accepting thread
    /// no thread each, so that it keeps up with what the system takes.
    std::shared_ptr<IOCPLobby> Lobby;
    std::shared_ptr<PeerLogs> Logs = std::make_shared<PeerLogs>();

    void operator()() const {
        // However this thread ends, the exchanges that wait end with it.
        const Base::ScopeExit stopLobby([lobby = Lobby] { lobby->Stop(); });
        while (true) {
            try {
                Admit(Listener->Accept());
            } catch (const std::exception& error) {
                if (Listener->IsClosed()) {
                    return;
                }
                Engine::Log::Exception(error);
                std::this_thread::sleep_for(PauseAfterFailedAccept);
            }
        }
    }

    void Admit(const SocketPtr& client) const {
        const IPEndPoint& remote = client->RemoteEndPoint();
        std::string_view refusal;
        // Held by the exchange's reader until it ends, and by the connection until it closes.
        const std::string address = remote.Address.ToString();
        std::shared_ptr<SlotTable::Slot> slot = Slots->Take(address, client, refusal);
        const std::string peer = fmt::format("{}:{}", address, remote.Port);
        if (!slot && refusal == SlotTable::Stopped) {
            client->Close();
            return;
        }
        if (!slot) {
            (refusal == "too many connections" ? Logs->Full : Logs->Address).Note([&] {
                return fmt::format("NetServer drops {}: {}", peer, refusal);
            });
            client->Close();
            return;
        }
        if (!refusal.empty()) {
            Logs->Replaced.Note([&] { return fmt::format("NetServer drops {}: {}", peer, refusal); });
        }
        Logs->Accepted.Note([&] { return "NetServer ProcessAccept " + peer; });
        const auto keyed = [client, connections = Connections, pack = Pack, flag = CCCFlag, idle = IdleLimit,
                            idleClock = IdleTime, maxFrame = MaxFrame, maxQueued = MaxQueued, budget = Budget,
                            logs = Logs, peer, slot = slot](Base::ByteView key) {
            std::shared_ptr<TCPConnection> replaced;
            std::string_view why;
            const auto waits = [&] {
                logs->Waiting.Note([&] { return fmt::format("NetServer {}: waits for a slot of its address", peer); });
            };
            if (!slot->MarkKeyed(replaced, why, connections->BusyLatelyOf(slot->Address()), waits)) {
                // Its exchange was given up to a newer one, no connection could make room for it, or the server
                // stopped.
                if (!client->IsClosed()) {
                    (why.empty() || why == SlotTable::Stopped ? logs->Full : logs->Address).Note([&] {
                        return fmt::format("NetServer drops {}: {}", peer, why.empty() ? SlotTable::NoRoom : why);
                    });
                }
                client->Close();
                return;
            }
            // The handler of the connection whose place the newcomer takes, told which kind the log names.
            const HandlerPtr given = replaced ? replaced->Handler() : nullptr;
            if (replaced) {
                logs->Idle.Note(fmt::format("NetServer {}: {}", peer, why));
                const GivenUp kind = why == SlotTable::ReplacesIdle ? GivenUp::Idle : GivenUp::Busiest;
                if (given) {
                    given->GivingWay();
                }
                replaced->CloseAfter(given ? given->GivenUpNotice(kind) : Base::Bytes());
            }
            std::shared_ptr<TCPConnection> made;
            const HandlerPtr accepted = connections->HandleAcceptConnected([&](HandlerPtr handler,
                                                                               CloseCallback close) {
                if (given) {
                    handler->TakesPlaceOf(*given);
                }
                CloseCallback release = [close = std::move(close), slot = slot](const ConnectionPtr& closed) mutable {
                    slot->GiveBack();
                    slot.reset();
                    if (close) {
                        close(closed);
                    }
                };
                auto connection =
                    std::make_shared<TCPConnection>(client, std::move(handler), pack, std::move(release), key, flag);
                connection->SetIdleLimit(idle);
                connection->SetIdleClock(idleClock);
                connection->SetMaxFrameSize(maxFrame);
                connection->SetMaxQueuedBytes(maxQueued);
                connection->SetSendBudget(budget);
                connection->SetPeerLogs(logs);
                made = connection;
                return connection;
            });
            if (!accepted) {
                // The set makes no connection, as once it is closed: the client is dropped, not left keyed.
                client->Close();
            } else if (made) {
                // Offered to newcomers only once its handler has been told of it: until then the handler cannot tell
                // how busy its peer is, nor keep its promise to a newcomer.
                slot->Attach(made);
            }
        };
        const auto exchange = std::make_shared<AesKeyIVRsa>(client, keyed, RsaKey, Logs);
        slot->Watch(exchange);
        Lobby->Add(exchange, Deadline::clock::now() + KeyExchangeTimeout);
    }
};

} // namespace

void TCPServerHandler::Close() {
    std::unique_lock lock(m_Lock);
    m_Closed = true;
    const std::vector<ConnectionPtr> connections = std::exchange(m_Connections, {});
    lock.unlock();
    for (const ConnectionPtr& connection : connections) {
        connection->Close();
    }
}

void TCPServerHandler::Add(const ConnectionPtr& connection) {
    std::unique_lock lock(m_Lock);
    if (m_Closed) {
        lock.unlock();
        connection->Close();
    } else if (std::ranges::find(m_Connections, connection) == m_Connections.end()) {
        m_Connections.push_back(connection);
    }
}

void TCPServerHandler::Remove(const ConnectionPtr& connection) {
    const std::lock_guard lock(m_Lock);
    std::erase(m_Connections, connection);
}

HandlerPtr TCPServerHandler::HandleAcceptConnected(const NewConnFunc& newConnection) {
    if (m_Closed) {
        return nullptr;
    }
    HandlerPtr handler = m_NewHandler();
    const ConnectionPtr connection = newConnection(handler, [weak = weak_from_this()](const ConnectionPtr& closed) {
        if (const auto self = weak.lock()) {
            self->Remove(closed);
        }
    });
    Add(connection);
    connection->Initialize();
    return handler;
}

std::vector<ConnectionPtr> TCPServerHandler::Connections() const {
    const std::lock_guard lock(m_Lock);
    return m_Connections;
}

TCPServer::TCPServer(std::shared_ptr<IHandlerServer> handler, const IPEndPoint& endPoint, const std::string& rsaKey)
    : m_Handler(std::move(handler)), m_EndPoint(endPoint), m_RsaKey(rsaKey.empty() ? DefaultRsaKey() : rsaKey),
      m_Pack(std::make_shared<CPack>()) {
    if (!m_Handler) {
        throw Base::ArgumentNullException("A server needs a connection set.");
    }
    if (!Rsa::CheckIsKey(m_RsaKey)) {
        throw Base::ArgumentException("RasKey error ");
    }
    m_Socket = std::make_shared<Net::Socket>(endPoint.Address.Family());
}

TCPServer::~TCPServer() {
    Stop();
}

std::string TCPServer::DefaultRsaKey() {
    return BuildKeys::LocalServicePrivate;
}

void TCPServer::SetPack(std::shared_ptr<IPack> pack) {
    if (Running()) {
        Engine::Log::Error("Please set before start.");
        return;
    }
    m_Pack = std::move(pack);
}

void TCPServer::Start(int backlog, uint8_t cccFlag) {
    if (Running()) {
        return;
    }
    m_CCCFlag = cccFlag;
    m_Socket->Listen(m_EndPoint, backlog);
    m_EndPoint = m_Socket->LocalEndPoint();
    const SlotTable::Limits limits{.Total = m_MaxConnections,
                                   .PerAddress = m_MaxConnectionsPerAddress,
                                   .KeyingPerAddress = m_MaxKeyExchangesPerAddress,
                                   .ForNewAddresses = m_SlotsForNewAddresses,
                                   .WaitingPerAddress = m_MaxWaitingPerAddress,
                                   .Wait = m_MaxWait,
                                   .Clock = m_IdleClock};
    m_Slots = std::make_shared<SlotTable>(limits);
    m_Running = true;
    StartNetworkThread(
        "TCPServer", Acceptor{m_Socket, m_Handler, m_Pack, m_RsaKey, cccFlag, m_KeyExchangeTimeout, m_IdleLimit,
                              m_IdleClock, m_MaxFrameSize, m_MaxQueuedBytes,
                              m_MaxQueuedBytesInAll > 0 ? std::make_shared<SendBudget>(m_MaxQueuedBytesInAll) : nullptr,
                              m_Slots, IOCPLobby::Start()});
    Engine::Log::Info(
        fmt::format("TCP server start {}:{}, backlog: {}", m_EndPoint.Address.ToString(), m_EndPoint.Port, backlog));
}

void TCPServer::Stop() {
    if (m_Running.exchange(false)) {
        m_Socket->Close();
        m_Slots->Stop();
        m_Handler->Close();
    }
}

} // namespace Net::Common
