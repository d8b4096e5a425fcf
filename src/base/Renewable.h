// State that lives for the process and that a group of its kind can start afresh together, for code that must start
// over while the process goes on:
//
//     Base::Renewals& Group() { static Base::Immortal<Base::Renewals> s_Group; return *s_Group; }
//     Gate& TheGate() { static Base::Renewable<Gate> s_Gate(Group()); return *s_Gate; }
//     ...
//     Group().RenewAll();
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace Base {

/// The states to make afresh together. Any thread.
class Renewals {
public:
    using Ticket = uint64_t;

    /// What RenewAll runs for the rest of the run, or until Remove is given the ticket.
    Ticket Add(std::function<void()> renew) {
        const std::lock_guard lock(m_Mutex);
        m_All.emplace_back(++m_Issued, std::move(renew));
        return m_Issued;
    }
    void Remove(Ticket ticket) {
        const std::lock_guard lock(m_Mutex);
        std::erase_if(m_All, [ticket](const auto& entry) { return entry.first == ticket; });
    }

    /// Nothing may use the states meanwhile, nor destroy one.
    void RenewAll() {
        std::vector<std::pair<Ticket, std::function<void()>>> all;
        {
            const std::lock_guard lock(m_Mutex);
            all = m_All;
        }
        // Outside the lock: what a state held may reach another state of the group as it goes.
        for (const auto& [ticket, renew] : all) {
            renew();
        }
    }

private:
    std::mutex m_Mutex;
    Ticket m_Issued = 0;
    std::vector<std::pair<Ticket, std::function<void()>>> m_All;
};

/// A T that is never destroyed, so that threads may still use it during exit. Its group's RenewAll destroys it, and
/// the next use makes it afresh, as the first use of a new process would. A Renewable that is itself destroyed (one
/// that is no static, or a static at exit) leaves its group, which must outlive it: RenewAll never reaches it after.
template <class T>
class Renewable {
public:
    explicit Renewable(Renewals& group) : m_Group(group) {
        new (m_Storage) T();
        m_Ticket = group.Add([this] {
            if (!m_Stale.exchange(true)) {
                Stored()->~T();
            }
        });
    }
    Renewable(const Renewable&) = delete;
    Renewable& operator=(const Renewable&) = delete;
    ~Renewable() { m_Group.Remove(m_Ticket); }

    [[nodiscard]] T& operator*() {
        if (m_Stale.load(std::memory_order_acquire)) {
            const std::lock_guard lock(m_Remaking);
            if (m_Stale.load(std::memory_order_relaxed)) {
                new (m_Storage) T();
                m_Stale.store(false, std::memory_order_release);
            }
        }
        return *Stored();
    }
    [[nodiscard]] T* operator->() { return &**this; }

private:
    [[nodiscard]] T* Stored() noexcept { return std::launder(reinterpret_cast<T*>(m_Storage)); }

    Renewals& m_Group;
    Renewals::Ticket m_Ticket = 0;
    std::atomic<bool> m_Stale = false;
    std::mutex m_Remaking;
    alignas(T) unsigned char m_Storage[sizeof(T)];
};

} // namespace Base
