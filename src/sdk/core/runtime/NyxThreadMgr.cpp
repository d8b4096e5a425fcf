/*
 * Hands actions from any thread to the main thread and keeps a table of the threads it opens.
 * RunInMainThread queues, and DrainMainThreadQueue takes the queue over and runs it in order.
 * Threads are detached and end by cooperation: closing one only requests a stop, which its
 * function must look for through StopToken. One mutex guards the queue, the table and the id
 * counter.
 */
#include "sdk/core/runtime/NyxThreadMgr.h"

#include "base/Immortal.h"
#include "base/TypeName.h"
#include "base/async/Threads.h"
#include "platform/engine/Log.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"

#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace NYX {
namespace {

using Actions = std::deque<std::function<void()>>;

struct State {
    std::mutex Mutex;
    Actions Queued;
    std::map<int, std::stop_source> Threads;
    int LastThreadId = 0;

    Actions Taken; // The main thread's alone.
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

// Points at the token held by RunThread's caller, so it is set only while the thread's function
// runs; null on other threads.
thread_local const std::stop_token* s_OwnStopToken = nullptr;

/// Takes the thread out of the table, and answers what stops it.
std::stop_source Release(int threadId) {
    State& state = GetState();
    const std::lock_guard lock(state.Mutex);
    // A thread's own end and CloseThread both come here, and the first takes the entry. The other,
    // like an unknown id, gets a source without state, on which request_stop does nothing.
    const auto entry = state.Threads.extract(threadId);
    return entry ? entry.mapped() : std::stop_source(std::nostopstate);
}

void RunThread(int threadId, const std::stop_token& stop, const std::function<void()>& threadFun) {
    s_OwnStopToken = &stop;
    Engine::LogExceptions(threadFun);
    s_OwnStopToken = nullptr;
    Release(threadId);
}

} // namespace

bool NyxThreadMgr::IsMainThread() {
    return Base::MainThread::IsCurrent();
}

void NyxThreadMgr::RunInMainThread(std::function<void()> fun, bool checkMainThread) {
    if (!fun) {
        return;
    }
    // On the main thread this runs at once, ahead of actions already queued. Pass false to keep
    // the queue's order.
    if (checkMainThread && IsMainThread()) {
        return fun();
    }
    State& state = GetState();
    const std::lock_guard lock(state.Mutex);
    state.Queued.push_back(std::move(fun));
}

void NyxThreadMgr::DrainMainThreadQueue() {
    State& state = GetState();
    {
        // Only the handover is locked. An action can therefore call RunInMainThread without a
        // deadlock, and what it queues waits for the next drain.
        const std::lock_guard lock(state.Mutex);
        // Appended, not swapped in, so actions left by a drain that an exception cut short still
        // run first.
        std::ranges::move(state.Queued, std::back_inserter(state.Taken));
        state.Queued.clear();
    }
    while (!state.Taken.empty()) {
        // Taken off before it runs, so an action that throws is not run again.
        const std::function<void()> action = std::move(state.Taken.front());
        state.Taken.pop_front();
        action();
    }
    if (LogUtil::GetCollectLogEnable()) {
        LogCache::Instance().FlushIfNeeded();
    }
}

void NyxThreadMgr::DropMainThreadQueue() {
    State& state = GetState();
    // Destroyed outside the lock: an action may own something that queues more as it goes.
    Actions dropped = std::move(state.Taken);
    state.Taken.clear();
    {
        const std::lock_guard lock(state.Mutex);
        std::ranges::move(state.Queued, std::back_inserter(dropped));
        state.Queued.clear();
    }
}

int NyxThreadMgr::OpenThread(std::function<void()> threadFun, bool /*isBackground*/) {
    // Read before the function is moved into the thread, since the warning below still needs it.
    const std::type_info& funType = threadFun.target_type();
    try {
        if (!threadFun) {
            throw Base::ArgumentNullException("There is no function to run.");
        }
        State& state = GetState();
        const std::stop_source stop;
        // Held until the entry is in the table. A thread that finishes at once waits in Release,
        // and so cannot leave an entry behind.
        const std::lock_guard lock(state.Mutex);
        // Ids start at 1, which leaves 0 to mean failure.
        const int threadId = ++state.LastThreadId;
        Base::StartDetachedThread({}, [threadId, token = stop.get_token(), threadFun = std::move(threadFun)]() mutable {
            RunThread(threadId, token, std::move(threadFun));
        });
        state.Threads.emplace(threadId, stop);
        return threadId;
    } catch (const std::exception& error) {
        Engine::Log::Warning(
            Base::Format("线程创建失败，error = {0}, fun = {1}", error.what(), Base::FullTypeName(funType)));
        return 0;
    }
}

void NyxThreadMgr::CloseThread(int threadId) {
    Release(threadId).request_stop();
}

void NyxThreadMgr::CloseThreadAll() {
    std::unique_lock lock(GetState().Mutex);
    auto threads = std::exchange(GetState().Threads, {});
    // Unlocked first because request_stop runs stop callbacks on this thread, and one of them
    // might need the mutex.
    lock.unlock();
    for (auto& [threadId, stop] : threads) {
        stop.request_stop();
    }
}

std::stop_token NyxThreadMgr::StopToken() {
    return s_OwnStopToken ? *s_OwnStopToken : std::stop_token();
}

} // namespace NYX
