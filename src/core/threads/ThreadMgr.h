#pragma once

#include <functional>

namespace KVN {

/// Named worker threads, and a queue through which any thread hands work to the main thread.
/// Only IsMainThread and RunInMainThread may be called from other threads.
class ThreadMgr {
public:
    /// Makes the calling thread the main thread, and starts with no workers on record and an empty queue.
    static void Init();
    /// Drops the queued actions and any that come later. Running workers go on unattended.
    static void DeInit();

    [[nodiscard]] static bool IsMainThread() noexcept;

    /// The worker's id, or 0 (with an error logged) when it could not be started. The process waits at its exit for
    /// a worker that is not a background one, unless that has been closed.
    static int OpenThread(std::function<void()> threadFun, bool isBackground);
    /// A thread cannot be aborted safely, so closing abandons it: its function has to end by itself.
    static void CloseThread(int threadId);
    static void CloseThreadAll();

    /// Queues the action for the next FixedUpdate. Blocks while another thread is in FixedUpdate.
    static void RunInMainThread(std::function<void()> fun);
    /// Once per frame: forgets finished workers and runs the queue dry. An action's exception reaches the caller.
    static void FixedUpdate();
};

} // namespace KVN
