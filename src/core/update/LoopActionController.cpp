/*
 * Keeps handlers in numbered slots and calls them so that they may add or remove handlers
 * meanwhile. Slots below m_UpperBound are occupied; m_Listeners holds each one's listener and
 * m_ListenerToIndex leads back to the slot, so the three have to change together. RemoveAction
 * only marks a slot, and Resync closes the gaps before a walk or between rounds. Replaced and
 * removed handlers go through m_Retired and are destroyed once no walk is running. The interval
 * controller spreads its calls over many frames instead of making them all at once.
 */
#include "core/update/LoopActionController.h"

#include "base/ErrorText.h"
#include "core/log/D.h"
#include "platform/engine/Time.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace KVN {
namespace {

// Call it only from a catch block, as it reads the current exception.
void ReportHandlerError() {
    const Base::ErrorText error = Base::TextOf(std::current_exception());
    D::Error("{0}{1}{2}", error.Message, "\r\n", error.StackTrace);
}

} // namespace

template <class Signature>
class LoopActionController<Signature>::Walk {
public:
    // A count, not a flag, because a handler may start another walk; retired handlers die when the
    // outermost one ends.
    explicit Walk(LoopActionController& controller) noexcept : m_Controller(controller) { ++m_Controller.m_Walks; }
    ~Walk() {
        --m_Controller.m_Walks;
        m_Controller.DropRetired();
    }

private:
    LoopActionController& m_Controller;
};

template <class Signature>
LoopActionController<Signature>::LoopActionController() : m_Queue(QueueInitLength) {}

template <class Signature>
LoopActionController<Signature>::~LoopActionController() = default;

template <class Signature>
int LoopActionController<Signature>::AddAction(const ListenerKey& listener, Action action) {
    if (listener.IsNull()) {
        D::Warning("Fail to add an action to queue. Listener is null");
        return -1;
    }
    if (!action) {
        D::Warning("Fail to add an action to queue. Action is null");
        return -1;
    }
    // A listener removed since the last Resync still has its entry, so adding it again reuses the
    // old slot.
    const auto [entry, isNew] = m_ListenerToIndex.try_emplace(listener, m_UpperBound);
    const int index = entry->second;
    if (isNew) {
        m_Listeners.push_back(listener);
        if (++m_UpperBound > std::ssize(m_Queue)) {
            Grow();
        }
    }
    // Taken after Grow, which may move the slots and would leave an earlier reference dangling.
    Node& node = m_Queue[index];
    // A handler whose object has died does not block a new object that was born at the same address.
    if (node.IsUsing && !node.Handler.Expired()) {
        return -1;
    }
    Retire(node);
    node = {.Handler = std::move(action), .IsUsing = true};
    // Follows the assignment, which resets the whole node, including what OnAdded stores in it.
    OnAdded(node);
    DropRetired();
    return index;
}

template <class Signature>
void LoopActionController<Signature>::RemoveAction(const ListenerKey& listener) {
    if (listener.IsNull()) {
        D::Warning("Fail to remove an action from queue. Listener is null");
    } else if (const auto entry = m_ListenerToIndex.find(listener); entry != m_ListenerToIndex.end()) {
        m_Queue[entry->second].IsUsing = false;
        m_NeedResync = true;
    }
}

template <class Signature>
void LoopActionController<Signature>::WipeQueue() {
    for (int index = 0; index < m_UpperBound; ++index) {
        Retire(m_Queue[index]);
    }
    // The slots stay allocated and are marked unused, so a walk in progress can go on counting
    // down without leaving the queue.
    m_Listeners.clear();
    m_ListenerToIndex.clear();
    m_UpperBound = 0;
    DropRetired();
}

template <class Signature>
template <class... Args>
void LoopActionController<Signature>::PerformAll(Args... args) {
    const Walk walk(*this);
    if (m_NeedResync) {
        Resync();
    }
    // Runs from the last slot to the first, so a handler that gets a new slot during the walk
    // waits for the next one.
    for (int index = m_UpperBound - 1; index >= 0; --index) {
        try {
            if (const Node& node = m_Queue[index]; node.IsUsing) {
                node.Handler.CallUnpinned(args...);
            }
        } catch (...) {
            ReportHandlerError();
        }
    }
}

template <class Signature>
void LoopActionController<Signature>::Resync() {
    for (int index = m_UpperBound - 1; index >= 0; --index) {
        if (m_Queue[index].IsUsing) {
            continue;
        }
        Retire(m_Queue[index]);
        m_ListenerToIndex.erase(m_Listeners[index]);
        // Fills the gap with the last slot: if slot 1 of 0 to 3 is unused, slot 3 moves to 1 and
        // the bound becomes 3. Going backwards means the slot moved in has already been checked.
        if (const int last = --m_UpperBound; index != last) {
            std::swap(m_Queue[index], m_Queue[last]);
            m_Listeners[index] = std::move(m_Listeners[last]);
            m_ListenerToIndex[m_Listeners[index]] = index;
        }
        m_Listeners.pop_back();
    }
    m_NeedResync = false;
}

template <class Signature>
void LoopActionController<Signature>::Grow() {
    m_Queue.resize(m_Queue.size() * 2);
    D::Log("LoopActionController.CheckForOverflowAndExpand: expand queue size to {0}", m_Queue.size());
}

template <class Signature>
void LoopActionController<Signature>::Retire(Node& node) {
    if (node.Handler) {
        m_Retired.push_back(std::move(node.Handler));
    }
    node = {};
}

template <class Signature>
void LoopActionController<Signature>::DropRetired() {
    // One at a time, because what a handler captured may use this list as it dies.
    while (m_Walks == 0 && !m_Retired.empty()) {
        // Taken off the list before it dies at the end of this block, so a nested call does not
        // meet it again.
        const Action dropped = std::move(m_Retired.back());
        m_Retired.pop_back();
    }
}

// The template's members are defined here, so other sources can link only against these two
// signatures.
template class LoopActionController<void(float)>;
template class LoopActionController<void(float, int)>;

void DeltaTimeUpdateController::Perform() {
    PerformAll(DeltaTime);
}

void LabelUpdateController::Perform() {
    PerformAll(DeltaTime, CurrentLabel);
}

void IntervalUpdateController::Perform() {
    if (IntervalTime <= 0 || m_UpperBound == 0) {
        return;
    }
    if (m_SplitPerformIndex >= m_UpperBound) {
        m_SplitPerformIndex = 0;
    }
    const Walk walk(*this);
    // With four slots, a next slot of 3 and two due, end is 5: slot 3 runs first, then the wrapped
    // rest of 1 runs slot 0.
    const int end = m_SplitPerformIndex + TakeDueCount();
    if (end < m_UpperBound) {
        PerformUpTo(end);
        return;
    }
    // No fixed end, so handlers added during this stretch are reached too; PerformUpTo stops at
    // the current bound.
    PerformUpTo(std::numeric_limits<int>::max());
    m_SplitPerformIndex = 0;
    // A handler may have wiped the list meanwhile, and a remainder by zero has to be avoided.
    const auto wrap = [this](int index) { return m_UpperBound == 0 ? 0 : index % m_UpperBound; };
    int rest = wrap(end);
    if (m_NeedResync) {
        // Slots are compacted only here, between rounds, because moving them midway could make a
        // handler miss its turn.
        Resync();
        rest = wrap(rest);
    }
    PerformUpTo(rest);
}

void IntervalUpdateController::OnAdded(Node& node) {
    // Makes the first call report the time since registration.
    node.LastUpdateTime = Engine::Time::GameTime();
}

int IntervalUpdateController::TakeDueCount() {
    // The cap keeps the due count within the number of slots after a long frame. With an interval
    // of 1 s, four slots and frames of 0.375 s, the first frame has 1.5 due, takes 1 and keeps
    // 0.125 s; the second reaches 0.5 s and takes 2.
    m_PerformDeltaTime = std::min(IntervalTime, m_PerformDeltaTime + DeltaTime);
    const auto total = static_cast<float>(m_UpperBound);
    const float share = m_PerformDeltaTime / IntervalTime;
    const int due = share > 0 ? static_cast<int>(share * total) : 0;
    m_PerformDeltaTime -= IntervalTime * static_cast<float>(due) / total;
    return due;
}

void IntervalUpdateController::PerformUpTo(int end) {
    const float now = Engine::Time::GameTime();
    // The index refers to the member, so the next frame goes on where this one stopped.
    for (int& index = m_SplitPerformIndex; index < std::min(end, m_UpperBound); ++index) {
        if (!m_Queue[index].IsUsing) {
            continue;
        }
        try {
            m_Queue[index].Handler.CallUnpinned(now - m_Queue[index].LastUpdateTime);
            // Looked up again, since the handler may have made the queue grow. A handler that
            // throws keeps its old time, so its next call covers the missed span as well.
            m_Queue[index].LastUpdateTime = now;
        } catch (...) {
            ReportHandlerError();
        }
    }
}

} // namespace KVN
