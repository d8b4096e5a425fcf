/*
 * Serialises posted actions under one recursive mutex, so that a running action can itself post to
 * the queue.
 */
#include "base/async/ActionQueue.h"

#include <utility>

namespace Base {

void ActionQueue::Post(std::function<void()> action) {
    const std::lock_guard lock(m_Mutex);
    if (m_Open && action) {
        m_Actions.push_back(std::move(action));
    }
}

void ActionQueue::Drain() {
    const std::lock_guard lock(m_Mutex);
    while (!m_Actions.empty()) {
        // Popped before it runs, so one that throws is not run again.
        const std::function<void()> action = std::move(m_Actions.front());
        m_Actions.pop_front();
        action();
    }
}

void ActionQueue::Reset(bool open) {
    // Declared before the lock, so the dropped actions are destroyed after its release.
    std::deque<std::function<void()>> dropped;
    const std::lock_guard lock(m_Mutex);
    m_Open = open;
    m_Actions.swap(dropped);
}

} // namespace Base
