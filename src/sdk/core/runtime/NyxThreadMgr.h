#pragma once

#include <functional>
#include <stop_token>

namespace NYX {

/// The SDK's own main-thread queue and background threads. Any thread.
class NyxThreadMgr {
public:
    /// There is nothing to prepare: the main thread is the engine's.
    static void Init() {}
    [[nodiscard]] static bool IsMainThread();

    /// Queues the action for the next drain; with `checkMainThread`, a caller on the main thread runs it at once.
    static void RunInMainThread(std::function<void()> fun, bool checkMainThread = false);
    /// Runs what is queued; the pump calls it. An action that throws ends the drain, and the rest lead the next one.
    static void DrainMainThreadQueue();
    /// Forgets what is queued, unrun. Main thread.
    static void DropMainThreadQueue();

    /// Answers the thread's number, or 0 when it cannot be started. No thread keeps the process alive, whatever
    /// `isBackground` says.
    static int OpenThread(std::function<void()> threadFun, bool isBackground = true);
    /// A thread cannot be interrupted: closing abandons it and asks it to stop, through its StopToken().
    static void CloseThread(int threadId);
    static void CloseThreadAll();
    /// The calling thread's; it never signals on a thread that was not opened here.
    [[nodiscard]] static std::stop_token StopToken();
};

} // namespace NYX
