// The facts that arrive later: the identifiers and the emulator check.
#include "sdk/core/foundation/Foundation.h"

#include "base/ScopeExit.h"
#include "base/text/Strings.h"
#include "platform/engine/Advertising.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/foundation/ZROpenUDID.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/util/Fallback.h"

#include <mutex>

namespace NYX {
namespace {

using CheckEmulatorResult = Foundation::CheckEmulatorResult;

constexpr const char* EmulatorCheckerClass = "com.nyx.sdk.device.EmulatorChecker";

/// An identifier as last answered, and the one request for it that may be waiting.
class IdentifierSlot {
public:
    using Response = std::function<void(const std::string&)>;

    // Refuses an empty response, and a second one while the first waits. After true the caller has
    // to end in Answer or Respond, since only Respond frees the slot.
    [[nodiscard]] bool Take(Response response) {
        const std::lock_guard lock(m_Mutex);
        if (!response || m_Waiting) {
            return false;
        }
        m_Waiting = std::move(response);
        return true;
    }

    // The identifier is stored before the response runs, so a response that reads it back finds
    // it. The inner block drops the lock first because Respond takes the same mutex, which is not
    // recursive.
    void Answer(const std::string& id) {
        {
            const std::lock_guard lock(m_Mutex);
            m_Id = id;
        }
        Respond(id);
    }

    /// The slot stays taken during the response, so one that asks again cannot recurse.
    void Respond(const std::string& id) {
        std::unique_lock lock(m_Mutex);
        // Called from a copy and without the lock: the response may call GetOrRequest, which locks
        // this mutex too.
        const Response response = m_Waiting;
        lock.unlock();
        if (!response) {
            return;
        }
        // Frees the slot even when the response throws; otherwise each later Take would be
        // refused.
        const Base::ScopeExit release([this] {
            const std::lock_guard relock(m_Mutex);
            m_Waiting = nullptr;
        });
        response(id);
    }

    // Does not wait for the answer: the second look catches a request that was answered before it
    // returned, and otherwise the text is empty until a later call. The response does nothing but
    // is not empty, as Take would refuse an empty one. An identifier stored as empty text counts
    // as known and is not requested again.
    [[nodiscard]] std::string GetOrRequest(bool (*request)(Response)) {
        if (!Known()) {
            request([](const std::string&) {});
        }
        return Known().value_or("");
    }

private:
    std::optional<std::string> Known() {
        const std::lock_guard lock(m_Mutex);
        return m_Id;
    }

    std::mutex m_Mutex;
    std::optional<std::string> m_Id;
    Response m_Waiting;
};

// Moves from Default through Doing to Done; a failed check ends in Done as well.
enum class JobState { Default, Doing, Done };

// Mutex guards the other fields. Result means something only once State is Done, and Pending
// collects callers until then.
struct EmulatorJob {
    std::mutex Mutex;
    JobState State = JobState::Default;
    CheckEmulatorResult Result = CheckEmulatorResult::Null;
    std::vector<Foundation::CheckEmulatorCallBack> Pending;
};

struct Requests {
    IdentifierSlot Advertising;
    IdentifierSlot Firebase;
    EmulatorJob Emulator;
};

Requests& TheRequests() {
    static RunState<Requests> s_Requests;
    return *s_Requests;
}

template <class Argument>
void LogTagged(std::string_view format, const Argument& argument) {
    if (const LogUtil* log = LogUtil::I()) {
        log->Log(Base::Format(format, argument), "ZRFoundation");
    }
}

// Tells the callers on the main thread, in the order they asked. Empty callbacks are skipped here,
// as CheckEmulatorAsync queues them unchecked, and each call has its own LogExceptions.
void Deliver(std::vector<Foundation::CheckEmulatorCallBack> callers, CheckEmulatorResult result) {
    const auto tell = [callers = std::move(callers), result] {
        for (const auto& caller : callers) {
            if (caller) {
                Engine::LogExceptions([&] { caller(result); });
            }
        }
    };
    NyxThreadMgr::RunInMainThread(tell, true);
}

void OnCheckEmulatorResult(CheckEmulatorResult result) {
    LogTagged("EmuChecker JobDone onCheckEmulatorResult = {0}", result);
    EmulatorJob& job = TheRequests().Emulator;
    std::unique_lock lock(job.Mutex);
    job.Result = result;
    job.State = JobState::Done;
    // Emptied under the same lock that sets Done: a caller is either in this list or sees Done and
    // takes the stored result, so none is left waiting.
    auto callers = std::exchange(job.Pending, {});
    lock.unlock();
    Deliver(std::move(callers), result);
}

void StartEmulatorCheck() {
    LogTagged("checkEmulatorAsync EmuChecker call JobState = {0}", static_cast<int>(JobState::Doing));
    try {
        const Java::Object checker = Java::New(EmulatorCheckerClass, Java::CurrentActivity());
        checker.Call("setCallback", Java::Listener("com.nyx.sdk.device.NYXEmulatorCheckCallback", "onCheckResult",
                                                   OnCheckEmulatorResult));
        checker.Call("checkEmulatorAsync");
    } catch (const std::exception& error) {
        // A checker that cannot start counts as an answer. Without it the state would stay Doing
        // and the queued callers would never hear; Failed is then the stored result for later
        // calls too.
        LogTagged("EmuChecker could not start.e={0}", Base::Describe(error));
        OnCheckEmulatorResult(CheckEmulatorResult::Failed);
    }
}

bool SkipForDebugMode(const char* operation) {
    if (!GlobalUtil::sIsDebugMode) {
        return false;
    }
    NYX_LOG("{0} hit debug mode, return False", operation);
    return true;
}

CheckEmulatorResult RunBasicCheck() {
    return Java::Class(EmulatorCheckerClass).CallStatic<CheckEmulatorResult>("checkEmulatorBasic");
}

void OnFirebaseAnswer(bool requestSucceed, int code, const std::string& errMsg, const std::string& data) {
    NYX_LOG("Finish request firebase instance id.data={0} requestSucceed={1} code={2} errMsg={3}", data, requestSucceed,
            code, errMsg);
    // Blank data is stored as empty text, whatever the success flag says, so FireBaseInstanceID
    // does not ask again after it.
    TheRequests().Firebase.Answer(Base::IsBlank(data) ? "" : data);
}

} // namespace

void Foundation::Init(bool useAndroidID, std::function<void(bool)> callback) {
    ZROpenUDID::Init(useAndroidID, std::move(callback));
}

std::string Foundation::GetUDID() {
    return ZROpenUDID::GetUDID();
}

void Foundation::SetUdidExceptionEnable(bool enable) {
    ZROpenUDID::SetUdidExceptionEnable(enable);
}

std::string Foundation::GoogleAdvertisingID() {
    return TheRequests().Advertising.GetOrRequest(RequestGoogleAdvertisingIDAsync);
}

std::string Foundation::FireBaseInstanceID() {
    return TheRequests().Firebase.GetOrRequest(RequestFireBaseInstanceIDAsync);
}

bool Foundation::RequestGoogleAdvertisingIDAsync(GoogleAdvertisingIDResponse response) {
    IdentifierSlot& slot = TheRequests().Advertising;
    if (!slot.Take(std::move(response))) {
        return false;
    }
    // The slot is looked up again as the answer comes: a fresh run (ForgetRun) may have made it afresh meanwhile.
    const auto onAnswer = [](const Engine::AdvertisingAnswer& answer) {
        TheRequests().Advertising.Answer(answer.Identifier);
    };
    // A refused request is answered with an empty identifier at once. The result is still true,
    // because the response was taken and has been called.
    if (!Engine::Advertising::RequestIdentifier(onAnswer)) {
        slot.Answer({});
    }
    return true;
}

bool Foundation::RequestFireBaseInstanceIDAsync(FireBaseInstanceResponse response) {
    IdentifierSlot& slot = TheRequests().Firebase;
    if (!slot.Take(std::move(response))) {
        return false;
    }
    try {
        Hooks::RequestFirebaseInstanceId(OnFirebaseAnswer);
        return true;
    } catch (const std::exception&) {
        NYX_LOG("Not installed google service framework?");
        // Respond instead of Answer: the response hears an empty text but nothing is stored, so
        // the next FireBaseInstanceID asks again.
        slot.Respond({});
        return false;
    }
}

void Foundation::CheckEmulatorAsync(CheckEmulatorCallBack callBack) {
    if (SkipForDebugMode("CheckEmulatorAsync")) {
        return Deliver({std::move(callBack)}, CheckEmulatorResult::False);
    }
    EmulatorJob& job = TheRequests().Emulator;
    std::unique_lock lock(job.Mutex);
    if (job.State == JobState::Done) {
        const CheckEmulatorResult result = job.Result;
        lock.unlock();
        LogTagged("CheckEmulatorState EmuChecker hit cache :{0}", result);
        return Deliver({std::move(callBack)}, result);
    }
    job.Pending.push_back(std::move(callBack));
    // Only the call that finds Default starts the check. Of three calls before the result, the
    // first starts it, the other two just queue, and one result serves all three.
    if (std::exchange(job.State, JobState::Doing) == JobState::Default) {
        // Unlocked first, because a failed start calls OnCheckEmulatorResult on this thread, which
        // locks the same mutex.
        lock.unlock();
        StartEmulatorCheck();
    }
}

CheckEmulatorResult Foundation::CheckEmulatorBasic() {
    return SkipForDebugMode("CheckEmulatorBasic") ? CheckEmulatorResult::False
                                                  : Detail::ReadOr(RunBasicCheck, CheckEmulatorResult::Failed);
}

int Foundation::SimulatorState() {
    // Unlike CheckEmulatorBasic this has no fallback value, so an exception from the check reaches
    // the caller.
    return static_cast<int>(SkipForDebugMode("SimulatorState") ? CheckEmulatorResult::False : RunBasicCheck());
}

} // namespace NYX
