// State that lives for the process and that a group of its kind can start afresh together, for code that must start
// over while the process goes on:
//
//     Base::Renewals& Group() { static Base::Immortal<Base::Renewals> s_Group; return *s_Group; }
//     Gate& TheGate() { static Base::Renewable<Gate> s_Gate(Group()); return *s_Gate; }
//     ...
//     Group().RenewAll();
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace Base {

/// The states to make afresh together. Any thread.
class Renewals {
public:
    void Add(std::function<void()> renew) {
        const std::lock_guard lock(m_Mutex);
        m_All.push_back(std::move(renew));
    }

    /// Nothing may use the states meanwhile.
    void RenewAll() {
        std::vector<std::function<void()>> all;
        {
            const std::lock_guard lock(m_Mutex);
            all = m_All;
        }
        // Outside the lock: what a state held may reach another state of the group as it goes.
        for (const auto& renew : all) {
            renew();
        }
    }

private:
    std::mutex m_Mutex;
    std::vector<std::function<void()>> m_All;
};

/// A T that is never destroyed, so that threads may still use it during exit. Its group's RenewAll destroys it, and
/// the next use makes it afresh, as the first use of a new process would.
template <class T>
class Renewable {
public:
    explicit Renewable(Renewals& group) {
        new (m_Storage) T();
        group.Add([this] {
            if (!m_Stale.exchange(true)) {
                Stored()->~T();
            }
        });
    }
    Renewable(const Renewable&) = delete;
    Renewable& operator=(const Renewable&) = delete;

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

    std::atomic<bool> m_Stale = false;
    std::mutex m_Remaking;
    alignas(T) unsigned char m_Storage[sizeof(T)];
};

} // namespace Base
