#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace Base {

/// Actions that any thread queues and one thread runs. The lock is held while they run, so other threads wait out a
/// drain and cannot prolong it.
class ActionQueue {
public:
    explicit ActionQueue(bool open = true) : m_Open(open) {}

    /// An empty action is dropped, and so is any action while the queue is closed.
    void Post(std::function<void()> action);
    /// Runs actions until none is left, those that they queue included. An exception reaches the caller, and the
    /// remaining actions stay queued.
    void Drain();

    /// Both drop what is queued.
    void Open() { Reset(true); }
    void Close() { Reset(false); }

private:
    void Reset(bool open);

    std::recursive_mutex m_Mutex;
    std::deque<std::function<void()>> m_Actions;
    bool m_Open;
};

} // namespace Base
