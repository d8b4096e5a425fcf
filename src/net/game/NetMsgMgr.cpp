/*
 * Moves received bodies from the threads that queue them to the frame loop, which offers each one
 * to the listeners. AddMsg picks one of two queues by the body's id, FixedUpdate drains them
 * within a budget, and InvokeRecvHook calls the listeners. One mutex guards the queues, the quick
 * ids and the pointer to the listener map. It is not held while a listener runs, so a listener may
 * call back into this class.
 */
#include "net/game/NetMsgMgr.h"

#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "core/log/D.h"
#include "net/game/NetUtils.h"
#include "net/tcp/NetHelper.h"
#include "platform/engine/Time.h"

#include <deque>
#include <mutex>
#include <unordered_set>

namespace KVN {
namespace {

using Net::Common::PooledStreamPtr;
using ListenerMap = Base::OrderedMap<std::string, NetMsgMgr::Listener>;

struct State {
    std::mutex Mutex;
    std::deque<PooledStreamPtr> Queue;
    std::deque<PooledStreamPtr> QuickQueue;
    std::unordered_set<uint32_t> QuickIds;
    // Replaced rather than edited, so that a listener may add and remove listeners.
    std::shared_ptr<const ListenerMap> Listeners = std::make_shared<ListenerMap>();
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

// Changes a copy of the map and then swaps it in, so a dispatch that still iterates the old map is
// not disturbed.
template <class Change>
void EditListeners(Change change) {
    State& state = Get();
    // Declared before the lock and so destroyed after it: if this is the last reference, the old
    // listeners are destroyed with the mutex free.
    std::shared_ptr<const ListenerMap> previous;
    const std::lock_guard lock(state.Mutex);
    auto listeners = std::make_shared<ListenerMap>(*state.Listeners);
    change(*listeners);
    previous = std::exchange(state.Listeners, std::move(listeners));
}

std::shared_ptr<const ListenerMap> Listeners() {
    const std::lock_guard lock(Get().Mutex);
    return Get().Listeners;
}

PooledStreamPtr TakeNext() {
    State& state = Get();
    const std::lock_guard lock(state.Mutex);
    auto& queue = state.QuickQueue.empty() ? state.Queue : state.QuickQueue;
    if (queue.empty()) {
        return nullptr;
    }
    PooledStreamPtr body = std::move(queue.front());
    queue.pop_front();
    return body;
}

} // namespace

void NetMsgMgr::Init() {
    Get();
}

void NetMsgMgr::AddMsg(PooledStreamPtr data) {
    if (!data) {
        throw Base::ArgumentNullException("There is no body to queue.");
    }
    const Base::ByteView body = data->Data();
    // A body of fewer than four bytes has no id and takes the normal queue, even if 0 is a quick
    // id.
    const bool hasId = body.size() >= sizeof(uint32_t);
    const uint32_t id = hasId ? Net::Common::FromLittleEndian(body) : 0;
    if (DebugMsg) {
        KVN_LOG("---------- Receive new msg ----------\n\nMsgID = {0}\nBuff = \n{1}\n", id,
                NetUtils::ByteArray2String(body, 16));
    }
    State& state = Get();
    const std::lock_guard lock(state.Mutex);
    (hasId && state.QuickIds.contains(id) ? state.QuickQueue : state.Queue).push_back(std::move(data));
}

void NetMsgMgr::SetQuickMsgId(uint32_t msgId) {
    const std::lock_guard lock(Get().Mutex);
    Get().QuickIds.insert(msgId);
}

void NetMsgMgr::ClearQuickMsgIds() {
    const std::lock_guard lock(Get().Mutex);
    Get().QuickIds.clear();
}

void NetMsgMgr::AddListener(const std::string& name, Listener callback) {
    EditListeners([&](ListenerMap& listeners) { listeners.Set(name, std::move(callback)); });
}

void NetMsgMgr::RemoveListener(const std::string& name) {
    EditListeners([&](ListenerMap& listeners) { listeners.Remove(name); });
}

void NetMsgMgr::FixedUpdate() {
    const int64_t start = Engine::Time::RealMilliseconds();
    for (int budget = MAX_INVOKE_COUNT; budget > 0; --budget) {
        const PooledStreamPtr body = TakeNext();
        if (!body) {
            return;
        }
        InvokeRecvHook(*body);
        // Checked after the dispatch, so a slow body still gets through: a frame at 25 ms takes
        // another, one at 26 ms stops.
        if (Engine::Time::RealMilliseconds() - start > MAX_INVOKE_TICK) {
            return;
        }
    }
}

void NetMsgMgr::InvokeRecvHook(Net::Common::PooledMemoryStream& data) {
    const auto listeners = Listeners();
    for (const auto& [name, listener] : *listeners) {
        try {
            // The name is looked up again in the newest map, so a listener that an earlier one has
            // just removed is not called, and one just replaced runs in its new form. Holding
            // `current` keeps the callback alive even if it removes itself.
            if (const auto current = Listeners(); const Listener* callback = current->Find(name)) {
                (*callback)(data);
            }
        } catch (...) {
            D::Error("[NetMgsMgr] Msg 回调异常，hook = {0}\n, error = {1}", name,
                     Base::Describe(std::current_exception()));
        }
    }
}

} // namespace KVN
