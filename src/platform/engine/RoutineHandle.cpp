/*
 * Steps routines through the frame's phases until they finish, fail or are stopped. Begin runs a
 * prepared routine up to its first wait and lists it if it is still running; Run then advances the
 * listed ones whose wait ends in the given phase. Handles share the routine's state with the list,
 * so Stop and AsTask act on the same record. Nothing here locks, so calls must not overlap across
 * threads.
 */
#include "platform/engine/RoutineHandle.h"

#include "base/Immortal.h"
#include "platform/engine/Internals.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace Engine {

struct Detail::RunningRoutine {
    enum class Outcome { None, Finished, Stopped };

    /// The routine that was started, then those it waits for. The last one's yield is the present wait.
    std::vector<Base::Routine> Stack;
    int32_t YieldedInFrame = 0;
    double Deadline = 0;
    // Set while the routine's code or its wait condition runs. Stop then only marks the end and
    // leaves Conclude to Advance, because clearing the stack would pull the routine from under its
    // own call.
    bool InCall = false;
    Outcome End = Outcome::None;
    std::exception_ptr Error;
    // Empty until AsTask asks for it. Its presence also decides whether an error is logged or
    // handed to the task.
    std::optional<Base::CompletionSource<>> Completion;

    [[nodiscard]] bool IsRunning() const noexcept { return End == Outcome::None; }

    /// Steps on if its wait is over, or at once without a phase.
    void Advance(std::optional<Phase> phase) {
        InCall = true;
        try {
            if (!phase || IsDue(*phase)) {
                Step();
            }
        } catch (...) {
            Error = std::current_exception();
            // An error outweighs a Stop made during the same call. Error is kept, so a task
            // requested later still receives it.
            End = Outcome::Finished;
        }
        InCall = false;
        if (Error && !Completion) {
            Log::Exception(Error);
        }
        if (!IsRunning()) {
            Conclude();
        }
    }

    // Waits for the fixed update or the end of the frame can be over in the frame that began them;
    // all others need an Update of a later frame. A yield that is none of the known waits, or a
    // condition without a function, is over at that Update.
    [[nodiscard]] bool IsDue(Phase phase) const {
        const Base::Routine::Yield& wait = Stack.back().Current();
        if (std::holds_alternative<Base::WaitForEndOfFrame>(wait)) {
            return phase == Phase::EndOfFrame;
        }
        if (std::holds_alternative<Base::WaitForFixedUpdate>(wait)) {
            return phase == Phase::Fixed;
        }
        if (phase != Phase::Update || Time::FrameCount() == YieldedInFrame) {
            return false;
        }
        if (std::holds_alternative<Base::WaitForSeconds>(wait)) {
            return HasReached(Time::GameTimeAsDouble(), Deadline);
        }
        if (std::holds_alternative<Base::WaitForSecondsRealtime>(wait)) {
            return HasReached(Time::RealTimeAsDouble(), Deadline);
        }
        const auto* condition = std::get_if<Base::WaitFor>(&wait);
        return condition == nullptr || !condition->IsDone || condition->IsDone();
    }

    /// Entering and leaving a nested routine take no frame.
    void Step() {
        // Tested again after each step, so a routine that stops itself and then returns stays
        // Stopped instead of becoming Finished.
        while (IsRunning()) {
            if (Stack.empty()) {
                End = Outcome::Finished;
            } else if (!Stack.back().MoveNext()) {
                // The routine beneath resumes in the next pass of this loop, where its own
                // MoveNext goes on past the nested one.
                Stack.pop_back();
            } else if (const auto* nested = std::get_if<Base::Routine>(&Stack.back().Current())) {
                Stack.push_back(*nested);
            } else {
                return BeginWait(Stack.back().Current());
            }
        }
    }

    void BeginWait(const Base::Routine::Yield& wait) {
        YieldedInFrame = Time::FrameCount();
        if (const auto* scaled = std::get_if<Base::WaitForSeconds>(&wait)) {
            // Yielding 0.5 seconds at game time 2.0 sets the deadline to 2.5.
            Deadline = Time::GameTimeAsDouble() + scaled->Seconds;
        } else if (const auto* real = std::get_if<Base::WaitForSecondsRealtime>(&wait)) {
            Deadline = Time::RealTimeAsDouble() + real->Seconds;
        }
    }

    void Conclude() {
        // The routines are let go before the task is settled, as settling it may run code that
        // waits for this end.
        Stack = {};
        if (!Completion) {
            return;
        }
        if (Error) {
            Completion->TrySetException(Error);
        } else if (End == Outcome::Stopped) {
            Completion->TrySetCanceled();
        } else {
            Completion->TrySetResult();
        }
    }
};

namespace {

using RoutineList = std::vector<std::shared_ptr<Detail::RunningRoutine>>;

RoutineList& Routines() {
    static Base::Immortal<RoutineList> s_Routines;
    return *s_Routines;
}

} // namespace

RoutineHandle RoutineQueue::Prepare(Base::Routine routine) {
    auto running = std::make_shared<Detail::RunningRoutine>();
    running->Stack.push_back(std::move(routine));
    return RoutineHandle(std::move(running));
}

void RoutineQueue::Begin(const RoutineHandle& handle) {
    handle.m_Routine->Advance(std::nullopt);
    if (handle.IsRunning()) {
        Routines().push_back(handle.m_Routine);
    }
}

void RoutineQueue::Run(Phase phase) {
    if (phase != Phase::Fixed && phase != Phase::Update && phase != Phase::EndOfFrame) {
        return;
    }
    RoutineList& routines = Routines();
    // A step may begin other routines, which append to the list and can move its storage. Hence
    // the index and the count taken beforehand: newcomers wait for the next Run, and ended
    // routines are erased only after the loop.
    for (size_t i = 0, count = routines.size(); i < count; ++i) {
        if (Detail::RunningRoutine& routine = *routines[i]; routine.IsRunning()) {
            routine.Advance(phase);
        }
    }
    std::erase_if(routines, [](const auto& routine) { return !routine->IsRunning(); });
}

bool RoutineHandle::IsRunning() const noexcept {
    return m_Routine && m_Routine->IsRunning();
}

void RoutineHandle::Stop() const {
    if (!IsRunning()) {
        return;
    }
    // What the routine's end sets off may overwrite this handle.
    const std::shared_ptr<Detail::RunningRoutine> routine = m_Routine;
    routine->End = Detail::RunningRoutine::Outcome::Stopped;
    if (!routine->InCall) {
        routine->Conclude();
    }
}

Base::Task<> RoutineHandle::AsTask() const {
    if (!m_Routine) {
        const Base::CompletionSource<> neverStarted;
        neverStarted.TrySetCanceled();
        return neverStarted.GetTask();
    }
    if (!m_Routine->Completion) {
        m_Routine->Completion.emplace();
        // For a routine that has already ended, the new task is settled here from the kept
        // outcome. During a call, Advance does it on the way out.
        if (!IsRunning() && !m_Routine->InCall) {
            m_Routine->Conclude();
        }
    }
    return m_Routine->Completion->GetTask();
}

RoutineHandle::operator Base::WaitFor() const {
    // The condition holds its own copy of the handle, and an empty handle counts as done.
    return {[handle = *this] { return !handle.IsRunning(); }};
}

} // namespace Engine
