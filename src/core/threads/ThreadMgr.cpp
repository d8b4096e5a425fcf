/*
 * Runs work on detached threads and lets threads hand actions to the main thread. StartWorker
 * shares a record between the maps and the new thread; RunWorker clears the record's flag when the
 * body ends, and FixedUpdate forgets such records before it drains the queue. Foreground workers
 * are also kept in a second map, on which an exit handler waits. Init has to come before
 * OpenThread, which otherwise logs an error and returns 0. The maps and the id counter have no
 * lock, so they belong to the main thread.
 */
#include "core/threads/ThreadMgr.h"

#include "base/ErrorText.h"
#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/async/ActionQueue.h"
#include "base/async/Threads.h"
#include "core/log/D.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace KVN {
namespace {

// Linux takes at most 16 bytes for a thread name, with the final null, and refuses a longer one.
// "ThreadMgr_" uses 10, so ids up to 99999 fit whole.
constexpr size_t LongestThreadName = 15;

struct Worker {
    std::atomic<bool> Running = true;
};
using Workers = std::map<int, std::shared_ptr<Worker>>;

struct State {
    std::atomic<std::thread::id> MainThread;
    Base::ActionQueue Queue{false};
    bool Initialized = false;
    int LastId = 0;
    Workers Open;
    Workers Foreground; // Outlasts DeInit: the process waits for these whether or not they are attended.
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

void WaitForForegroundWorkers() {
    for (const auto& [id, worker] : GetState().Foreground) {
        worker->Running.wait(true);
    }
}

void RunWorker(int id, const std::shared_ptr<Worker>& worker, std::function<void()> body) {
    const std::string name = "ThreadMgr_" + std::to_string(id);
    pthread_setname_np(pthread_self(), name.substr(0, LongestThreadName).c_str());
    try {
        // The moved-out body dies at the end of this statement, so what it captured is gone before
        // Running tells a waiter that the worker has finished.
        std::exchange(body, nullptr)();
    } catch (...) {
        Base::ReportUnhandled(std::current_exception());
    }
    worker->Running = false;
    worker->Running.notify_all();
}

int StartWorker(std::function<void()> body, bool isBackground) {
    State& state = GetState();
    if (!state.Initialized) {
        throw Base::InvalidOperationException("The thread manager is not initialised.");
    }
    if (!body) {
        throw Base::ArgumentNullException("threadFun");
    }
    // Neither Init nor DeInit resets the counter, so a foreground record left from before DeInit
    // does not share its id with a later worker.
    const int id = ++state.LastId;
    const auto worker = std::make_shared<Worker>();
    // Recorded only after the start: if this throws, neither map holds an entry for a thread that
    // does not exist.
    Base::StartDetachedThread(
        {}, [id, worker, body = std::move(body)]() mutable { RunWorker(id, worker, std::move(body)); });
    state.Open.emplace(id, worker);
    if (!isBackground) {
        [[maybe_unused]] static const int s_WaitAtExit = std::atexit(WaitForForegroundWorkers);
        state.Foreground.emplace(id, worker);
    }
    return id;
}

} // namespace

void ThreadMgr::Init() {
    State& state = GetState();
    state.MainThread = std::this_thread::get_id();
    state.Initialized = true;
    state.Open.clear();
    state.Queue.Open();
}

void ThreadMgr::DeInit() {
    State& state = GetState();
    state.Queue.Close();
    state.Initialized = false;
    state.Open.clear();
}

bool ThreadMgr::IsMainThread() noexcept {
    const std::thread::id main = GetState().MainThread;
    // A default id belongs to no thread and means that Init has not run yet.
    return main == std::thread::id() ? Base::MainThread::IsCurrent() : main == std::this_thread::get_id();
}

int ThreadMgr::OpenThread(std::function<void()> threadFun, bool isBackground) {
    try {
        return StartWorker(std::move(threadFun), isBackground);
    } catch (...) {
        const Base::ErrorText error = Base::TextOf(std::current_exception());
        D::Error("[ThreadMgr] Failed to create thread: {0} \r\n {1}", error.Message, error.StackTrace);
        return 0;
    }
}

void ThreadMgr::CloseThread(int threadId) {
    if (State& state = GetState(); state.Open.erase(threadId) != 0) {
        state.Foreground.erase(threadId);
    }
}

void ThreadMgr::CloseThreadAll() {
    for (const Workers& open = GetState().Open; !open.empty();) {
        CloseThread(open.begin()->first);
    }
}

void ThreadMgr::RunInMainThread(std::function<void()> fun) {
    GetState().Queue.Post(std::move(fun));
}

void ThreadMgr::FixedUpdate() {
    State& state = GetState();
    // Done before the drain, since an action's exception would leave this method early.
    for (Workers* workers : {&state.Open, &state.Foreground}) {
        std::erase_if(*workers, [](const auto& entry) { return !entry.second->Running; });
    }
    state.Queue.Drain();
}

} // namespace KVN
