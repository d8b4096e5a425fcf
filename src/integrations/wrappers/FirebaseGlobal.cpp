/*
 * Runs Firebase's dependency check and hands the outcome to everyone who asked meanwhile. Callers
 * queue under the gate's mutex, and the one who finds no check running starts it. On completion
 * the flag is lowered, the queue is taken out and the callbacks run without the lock. The outcome
 * is not kept, so a later request starts a new check. Main-thread work and the platform SDK's
 * request for the instance id both pass through here.
 */
#include "integrations/wrappers/FirebaseGlobal.h"

#include "base/ErrorText.h"
#include "core/log/D.h"
#include "core/sdk/SDKManager.h"
#include "platform/engine/Log.h"
#include "platform/vendors/Vendor.h"
#include "sdk/core/Codes.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/runtime/RunState.h"

#include <mutex>

namespace KVN {
namespace {

using Vendors::DependencyStatus;
using Firebase = Vendors::Vendor<Vendors::Firebase>;

/// What the platform SDK's bridges answer when there is no Firebase.
constexpr int FirebaseMissingCode = 2007;

// Checking and Actions are touched only under Mutex. Actions keeps the order of arrival.
struct Gate {
    std::mutex Mutex;
    bool Checking = false;
    std::vector<FirebaseGlobal::Callback> Actions;
};

Gate& GetGate() {
    static NYX::RunState<Gate> s_Gate;
    return *s_Gate;
}

/// As a coroutine, it turns a check that cannot even start into one that has failed.
FirebaseGlobal::Check RunCheck() {
    co_return co_await Firebase::Get()->CheckDependencies();
}

// The error is looked at first, so that callers have a plain status to handle even when the check
// itself failed.
DependencyStatus StatusOf(const FirebaseGlobal::Check& check) {
    return check.Error() ? DependencyStatus::UnavailableOther : check.Result();
}

// Success means a non-empty id. An unavailable status skips the request and becomes the problem
// text, as does the message of an exception. Parameters are taken by value because the coroutine
// may outlive the caller's arguments.
Base::Task<> AnswerInstanceId(DependencyStatus status, NYX::OnNyxFinish<std::string> callback) {
    std::string id;
    std::string problem(status == DependencyStatus::Available ? "" : ToString(status));
    try {
        if (problem.empty()) {
            id = co_await Firebase::Get()->GetAppInstanceId();
        }
    } catch (...) {
        problem = Base::TextOf(std::current_exception()).Message;
    }
    callback(!id.empty(), id.empty() ? FirebaseMissingCode : NYX::Codes::CODE_SUCCEED, problem, id);
}

} // namespace

void FirebaseGlobal::CheckDependenciesAsync(Callback callback) {
    bool wasChecking = false;
    {
        const std::lock_guard lock(GetGate().Mutex);
        // Queueing and claiming the check share one lock. Of two callers at once, the first gets
        // false from the exchange and starts the check; the second gets true and only waits.
        GetGate().Actions.push_back(std::move(callback));
        wasChecking = std::exchange(GetGate().Checking, true);
    }
    KVN_LOG("CheckDependenciesAsync.......IsCheckDependenciesing = {0}", wasChecking);
    if (wasChecking) {
        return;
    }
    const Check check = RunCheck();
    check.OnCompleted([check] {
        KVN_LOG_IN("CheckDependenciesAsync", "CheckDependenciesAsync.......end.....");
        {
            const std::lock_guard lock(GetGate().Mutex);
            // Lowered before the callbacks run, so one that asks again starts a new check instead
            // of waiting for a finished one.
            GetGate().Checking = false;
        }
        CheckDependenciesAsyncEnd(check);
    });
}

void FirebaseGlobal::CheckDependenciesAsyncEnd(const Check& task) {
    std::vector<Callback> actions;
    {
        const std::lock_guard lock(GetGate().Mutex);
        // Callbacks may call CheckDependenciesAsync, which locks this same non-recursive mutex, so
        // they must run after it is released.
        actions.swap(GetGate().Actions);
    }
    KVN_LOG("CheckDependenciesAsyncEnd.......Actions Count: {0}", actions.size());
    for (const Callback& action : actions) {
        if (action) {
            Engine::LogExceptions([&] { action(task); });
        }
    }
}

bool FirebaseGlobal::IsCheckDependenciesing() {
    const std::lock_guard lock(GetGate().Mutex);
    return GetGate().Checking;
}

void FirebaseGlobal::WhenAvailable(std::function<void()> action) {
    CheckDependenciesAsync([action = std::move(action)](const Check& check) {
        const auto proceed = [action, status = StatusOf(check)](const Base::Value&) {
            if (status == DependencyStatus::Available) {
                action();
            } else {
                Engine::Log::Error("Could not resolve all Firebase dependencies: " + std::string(ToString(status)));
            }
        };
        SDKManager::RunOnMainThread({proceed, {}});
    });
}

void FirebaseGlobal::ServeInstanceIdToSdk() {
    NYX::Hooks::RequestFirebaseInstanceId = [](NYX::OnNyxFinish<std::string> callback) {
        CheckDependenciesAsync(
            [callback](const Check& check) { AnswerInstanceId(StatusOf(check), callback).Forget(); });
    };
}

} // namespace KVN
