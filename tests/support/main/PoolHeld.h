#pragma once

#include "base/async/Threads.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace Testing {

/// While it lives, every thread of the pool is taken, so that a job posted meanwhile waits for one: a job the product
/// posts just before a quit can then be let run after it. Release, or the end of its life, frees the threads.
class PoolHeld {
public:
    PoolHeld() {
        for (size_t i = 0; i < Base::ThreadPool::MaxThreads; ++i) {
            Base::ThreadPool::Post([this] {
                std::unique_lock lock(m_Mutex);
                ++m_Taken;
                m_Changed.notify_all();
                m_Changed.wait(lock, [this] { return m_Released; });
                --m_Taken;
                m_Changed.notify_all();
            });
        }
    }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;
    ~PoolHeld() {
        Release();
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return m_Taken == 0; });
    }

    /// Whether every thread was taken within the limit, which bounds the pool's start of its threads.
    [[nodiscard]] bool AllTaken(std::chrono::seconds limit = std::chrono::seconds(30)) {
        std::unique_lock lock(m_Mutex);
        return m_Changed.wait_for(lock, limit, [this] { return m_Taken == Base::ThreadPool::MaxThreads; });
    }

    void Release() {
        {
            const std::lock_guard lock(m_Mutex);
            m_Released = true;
        }
        m_Changed.notify_all();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    size_t m_Taken = 0;
    bool m_Released = false;
};

} // namespace Testing
