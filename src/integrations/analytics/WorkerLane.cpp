#include "integrations/analytics/WorkerLane.h"

namespace KVN {

void WorkerLane::Add(Base::Continuation next) {
    bool wake = false;
    {
        const std::lock_guard lock(m_Mutex);
        m_Waiting.push_back(std::move(next));
        wake = TakeWorker();
    }
    if (wake) {
        Base::ThreadPool::Post([this] { Work(); });
    }
}

void WorkerLane::Work() {
    std::unique_lock lock(m_Mutex);
    while (!m_Waiting.empty()) {
        Base::Continuation next = std::move(m_Waiting.front());
        m_Waiting.pop_front();
        ++m_Busy;
        const bool wake = !m_Waiting.empty() && TakeWorker();
        lock.unlock();
        if (wake) {
            Base::ThreadPool::Post([this] { Work(); });
        }
        next.Resume();
        lock.lock();
        --m_Busy;
    }
    --m_Workers;
}

bool WorkerLane::TakeWorker() noexcept {
    if (m_Workers > m_Busy || m_Workers >= m_MaxWorkers) {
        return false;
    }
    ++m_Workers;
    return true;
}

} // namespace KVN
