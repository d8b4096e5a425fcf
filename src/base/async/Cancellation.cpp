/*
 * Sources and their tokens share a CancellationState, which holds the flag and the callback table.
 * Register adds a callback under the mutex, or runs it at once if the flag is set. Cancel sets the
 * flag, then takes the callbacks out one by one and runs them outside the lock. A registration
 * refers to the state weakly and removes its entry when destroyed.
 */
#include "base/async/Cancellation.h"

#include "base/Exception.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace Base {

struct Detail::CancellationState {
    using CallbackTable = std::map<uint64_t, std::function<void()>>;

    std::mutex Mutex;
    std::atomic<bool> Canceled = false;
    // Ids only grow from 1, so the last table entry is the newest, and a default registration's 0
    // matches none.
    uint64_t LastId = 0;
    CallbackTable Callbacks;
    std::vector<CancellationRegistration> Links;
    // A linked source keeps its parents, so that a chain holds when the source in its middle is dropped.
    std::vector<CancellationToken> Parents;

    // Callbacks are taken one at a time, because one may unregister another.
    CallbackTable::node_type TakeNewest() {
        const std::lock_guard lock(Mutex);
        return Callbacks.empty() ? CallbackTable::node_type() : Callbacks.extract(std::prev(Callbacks.end()));
    }

    void Cancel() {
        // Set before the table is emptied: a concurrent Register either sees the flag or has its
        // callback in the table in time for the loop.
        Canceled = true;
        while (const auto callback = TakeNewest()) {
            try {
                callback.mapped()();
            } catch (...) {
                ReportUnhandled(std::current_exception());
            }
        }
    }
};

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    // The old registration ends up in `previous`, whose destructor unregisters it; on
    // self-assignment the swaps put it back.
    CancellationRegistration previous(std::move(other));
    std::swap(m_State, previous.m_State);
    std::swap(m_Id, previous.m_Id);
    return *this;
}

CancellationRegistration::~CancellationRegistration() {
    if (const auto state = m_State.lock()) {
        // The callback's captures may own another registration on this state, whose destructor
        // would lock the same non-recursive mutex. The node is empty if Cancel has already taken
        // the callback.
        Detail::CancellationState::CallbackTable::node_type destroyedAfterUnlock;
        const std::lock_guard lock(state->Mutex);
        destroyedAfterUnlock = state->Callbacks.extract(m_Id);
    }
}

bool CancellationToken::IsCancellationRequested() const noexcept {
    return m_State && m_State->Canceled;
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) {
        throw OperationCanceledException();
    }
}

CancellationRegistration CancellationToken::Register(std::function<void()> callback) const {
    CancellationRegistration registration;
    if (!m_State) {
        return registration;
    }
    std::unique_lock lock(m_State->Mutex);
    if (m_State->Canceled) {
        // Unlocked first, because the callback may itself register or unregister here.
        lock.unlock();
        callback();
        return registration;
    }
    registration.m_State = m_State;
    registration.m_Id = ++m_State->LastId;
    m_State->Callbacks.emplace(registration.m_Id, std::move(callback));
    return registration;
}

CancellationSource::CancellationSource() {
    m_Token.m_State = std::make_shared<Detail::CancellationState>();
}

CancellationSource CancellationSource::Linked(std::initializer_list<CancellationToken> tokens) {
    CancellationSource source;
    const auto& state = source.m_Token.m_State;
    state->Parents = tokens;
    for (const CancellationToken& token : tokens) {
        // A strong reference would let a parent's table keep the linked state alive. If a token is
        // cancelled already, the lambda runs right here and the source is returned cancelled.
        state->Links.push_back(token.Register([weak = std::weak_ptr(state)] {
            if (const auto linked = weak.lock()) {
                linked->Cancel();
            }
        }));
    }
    return source;
}

void CancellationSource::Cancel() const {
    // A callback may destroy this source.
    std::shared_ptr(m_Token.m_State)->Cancel();
}

} // namespace Base
