#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace Base {

/// A first-in, first-out queue between threads. Once closed it takes nothing more, but still hands out what it holds.
template <class T>
class BlockingQueue {
public:
    /// False when the queue is closed.
    bool Push(T item) {
        const std::lock_guard lock(m_Mutex);
        if (m_Closed) {
            return false;
        }
        m_Items.push_back(std::move(item));
        m_Changed.notify_one();
        return true;
    }

    /// Waits for an item; nothing once the queue is closed and empty.
    [[nodiscard]] std::optional<T> Pop() {
        std::unique_lock lock(m_Mutex);
        m_Changed.wait(lock, [this] { return IsReady(); });
        return TakeFront();
    }

    /// As Pop, but gives up after `timeout` of real time.
    [[nodiscard]] std::optional<T> TryPop(std::chrono::milliseconds timeout = {}) {
        std::unique_lock lock(m_Mutex);
        if (timeout.count() > 0) {
            m_Changed.wait_for(lock, timeout, [this] { return IsReady(); });
        }
        return TakeFront();
    }

    void Close() {
        const std::lock_guard lock(m_Mutex);
        m_Closed = true;
        m_Changed.notify_all();
    }

    void Clear() {
        // Destroyed after the lock is released, in case an item's destructor uses the queue.
        std::deque<T> dropped;
        const std::lock_guard lock(m_Mutex);
        dropped.swap(m_Items);
    }

    [[nodiscard]] bool IsClosed() const {
        const std::lock_guard lock(m_Mutex);
        return m_Closed;
    }

    [[nodiscard]] size_t Count() const {
        const std::lock_guard lock(m_Mutex);
        return m_Items.size();
    }

private:
    bool IsReady() const { return m_Closed || !m_Items.empty(); }

    std::optional<T> TakeFront() {
        if (m_Items.empty()) {
            return std::nullopt;
        }
        std::optional<T> item(std::move(m_Items.front()));
        m_Items.pop_front();
        return item;
    }

    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::deque<T> m_Items;
    bool m_Closed = false;
};

} // namespace Base
