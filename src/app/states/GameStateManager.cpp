/*
 * Queues requests for state changes in one shared Machine and works them off in a single
 * coroutine, IterationState, which StartIterating launches when none is running. Main states go
 * through ChangeState, which empties the additive stack, exits the old state, then prepares and
 * enters the new one. Additive states go through EnterAdditiveState and ExitAdditiveState, which
 * callers can also await directly. Exceptions are caught at each step, so one failing state does
 * not stop the queue.
 */
#include "app/states/GameStateManager.h"

#include "base/ErrorText.h"
#include "base/Immortal.h"
#include "base/Renewable.h"
#include "base/ScopeExit.h"
#include "core/containers/LinkedHashList.h"
#include "core/log/D.h"
#include "platform/engine/Waits.h"

#include <deque>

namespace KVN::GameState {
namespace {

using Base::Task;

struct Machine {
    StatePtr Current;
    /// By name; the first is the top.
    LinkedHashList<AdditiveStatePtr, std::string> Stack;
    std::deque<StatePtr> WaitingStates;
    std::deque<AdditiveStatePtr> WaitingPushes;
    // A count is enough, because a pop names no state: it takes whichever is on top when its turn
    // comes.
    int WaitingPops = 0;
    bool Iterating = false;
};

Base::Renewals& Machines() {
    static Base::Immortal<Base::Renewals> s_Machines;
    return *s_Machines;
}

Machine& TheMachine() {
    static Base::Renewable<Machine> s_Machine(Machines());
    return *s_Machine;
}

template <class T>
std::string ClassName(const std::shared_ptr<T>& state) {
    // The null check comes first because typeid on a dereferenced null pointer throws. On a live
    // object it gives the actual class, not the declared one.
    const T* object = state.get();
    return object ? Base::ShortTypeName(typeid(*object)) : "Null";
}

template <class T>
bool HasName(const std::shared_ptr<T>& state, std::optional<std::string_view> name) {
    // Without a state only a missing name matches, and with a state a missing name never does. An
    // empty string is still a name.
    return state ? name == state->Name() : !name;
}

template <class T>
T TakeFirst(std::deque<T>& queue) {
    T first = std::move(queue.front());
    queue.pop_front();
    return first;
}

bool IsSameClass(const IGAState& a, const IGAState& b) {
    return typeid(a) == typeid(b);
}

void Tell(const AdditiveStatePtr& state, void (IGASFocus::*change)()) {
    // The cast yields null both for a null state and for one without IGASFocus, so callers need
    // not check either.
    if (auto* focus = dynamic_cast<IGASFocus*>(state.get())) {
        (focus->*change)();
    }
}

void LogCaught() {
    D::Error(Base::Describe(std::current_exception()));
}

// Wraps each step of ChangeState separately: if the old state throws in Exit, the next one is
// still made current, prepared and entered.
Task<> Logged(Task<> step) {
    try {
        co_await step;
    } catch (...) {
        LogCaught();
    }
}

Task<> ExitState(StatePtr state) {
    KVN_LOG_IN("IterationState", "State Exit: {0}.", ClassName(state));
    state->Exit();
    co_await Engine::NextFrame();
}

Task<> MakeCurrent(StatePtr state) {
    // The exchange returns the previous state. It equals the new one when a state is re-entered,
    // and only then is a reset needed to bring it back to its starting status.
    if (std::exchange(TheMachine().Current, state) == state) {
        state->ResetGS();
    }
    co_return;
}

Task<> PrepareState(StatePtr state) {
    KVN_LOG_IN("IterationState", "Prepare State: {0}.", ClassName(state));
    co_await state->Prepare();
}

Task<> EnterState(StatePtr state) {
    KVN_LOG_IN("IterationState", "Enter State: {0}.", ClassName(state));
    co_await state->Enter();
    // Raised only when Enter has finished. If it throws, there is no event, though the state stays
    // current.
    GameStateManager::OnEnterGameState.Raise(state);
}

void DropAdditiveRequests() {
    Machine& machine = TheMachine();
    if (!machine.WaitingPushes.empty()) {
        std::string message = "Clear ";
        for (const AdditiveStatePtr& state : std::exchange(machine.WaitingPushes, {})) {
            message += ClassName(state) + ",";
        }
        GameStateManager::LogStateInfo(message);
    }
    machine.WaitingPops = 0;
}

Task<> ChangeState(StatePtr next) {
    Machine& machine = TheMachine();
    // The loop ends even if an Exit throws, because ExitAdditiveState takes the state off the
    // stack first and catches what follows.
    while (machine.Stack.Count() > 0) {
        co_await GameStateManager::ExitAdditiveState();
    }
    if (machine.Current) {
        co_await Logged(ExitState(machine.Current));
    }
    co_await Logged(MakeCurrent(next));
    co_await Logged(PrepareState(next));
    co_await Logged(EnterState(next));
}

Task<> IterationState() {
    Machine& machine = TheMachine();
    machine.Iterating = true;
    // Clears the flag however the coroutine ends; left set, it would keep StartIterating from ever
    // launching another.
    const Base::ScopeExit idle([&machine] { machine.Iterating = false; });
    while (!machine.WaitingStates.empty() || !machine.WaitingPushes.empty() || machine.WaitingPops > 0) {
        if (!machine.WaitingStates.empty()) {
            const StatePtr next = TakeFirst(machine.WaitingStates);
            // Drops only what is waiting now. Pushes and pops requested while ChangeState runs are
            // handled further down in this same pass.
            DropAdditiveRequests();
            if (!next) {
                D::Error("Null state");
                continue;
            }
            co_await ChangeState(next);
        }
        // The count falls after each exit, so pops requested meanwhile join this loop. On an empty
        // stack a pop merely uses up its count. With A on the stack and both a pop and a push of X
        // waiting, A leaves before X enters, whichever was requested first.
        for (; machine.WaitingPops > 0; --machine.WaitingPops) {
            co_await GameStateManager::ExitAdditiveState();
        }
        if (!machine.WaitingPushes.empty()) {
            const AdditiveStatePtr pushed = TakeFirst(machine.WaitingPushes);
            co_await GameStateManager::EnterAdditiveState(pushed);
            if (!pushed) {
                // A null push changed nothing, so the next pass starts without waiting a frame.
                continue;
            }
        }
        co_await Engine::NextFrame();
    }
}

void StartIterating() {
    if (!TheMachine().Iterating) {
        IterationState().Forget();
    }
}

} // namespace

void GameStateManager::AddState(StatePtr state) {
    if (state) {
        // Gives a state made without Create its first progress call; for one already finished it
        // does nothing.
        state->FinishCreation();
    }
    TheMachine().WaitingStates.push_back(std::move(state));
    StartIterating();
}

void GameStateManager::AddStates(const std::vector<StatePtr>& states) {
    for (const StatePtr& state : states) {
        AddState(state);
    }
}

void GameStateManager::ClearStates() {
    // A state already taken from the queue is not affected, and its change runs on.
    TheMachine().WaitingStates.clear();
}

void GameStateManager::ReenterCurrentStage() {
    if (const StatePtr state = CurrentState()) {
        AddState(state);
    }
}

void GameStateManager::AbortCurrentStage() {
    if (const StatePtr state = CurrentState()) {
        state->Abort();
    }
}

StatePtr GameStateManager::CurrentState() {
    return TheMachine().Current;
}

bool GameStateManager::IsCurrentState(std::optional<std::string_view> name) {
    return HasName(CurrentState(), name);
}

void GameStateManager::PushAdditiveState(AdditiveStatePtr state) {
    LogStateInfo("PushAdditiveState " + ClassName(state));
    TheMachine().WaitingPushes.push_back(std::move(state));
    StartIterating();
}

void GameStateManager::PopAdditiveState() {
    ++TheMachine().WaitingPops;
    StartIterating();
    LogStateInfo("PopAdditiveState " + ClassName(CurrentAdditiveState()));
}

Task<> GameStateManager::EnterAdditiveState(AdditiveStatePtr state) {
    if (!state) {
        D::Error("Null GAS state");
        co_return;
    }
    LogStateInfo("EnterAdditiveState => " + ClassName(state));
    auto& stack = TheMachine().Stack;
    const AdditiveStatePtr covered = stack.PeekFirst();
    try {
        // Compares classes, not names, and only with the top: a second state of the same class is
        // refused there even under another name.
        if (covered && IsSameClass(*covered, *state)) {
            D::Error("PushAdditiveState Error . Additive Same State.{0}", state->ToString());
            co_return;
        }
        const std::string name = state->Name();
        // The state already on the stack is brought up without another Enter, and the object
        // passed in is not used.
        if (const AdditiveStatePtr stacked = GetAdditiveState(name)) {
            Tell(covered, &IGASFocus::OnLostFocus);
            stack.MoveToFirst(name);
            Tell(stacked, &IGASFocus::OnFocus);
            co_return;
        }
        // Added before Enter runs, so the state is already the current one while it enters, and it
        // stays on the stack if Enter throws.
        stack.AddFirst(state, name);
        Tell(covered, &IGASFocus::OnLostFocus);
        co_await Engine::RunRoutine(state->Enter());
        OnEnterAdditiveState.Raise(state);
        Tell(state, &IGASFocus::OnFocus);
    } catch (...) {
        LogCaught();
    }
}

Task<> GameStateManager::ExitAdditiveState() {
    const AdditiveStatePtr state = TheMachine().Stack.PopFirst();
    if (!state) {
        co_return;
    }
    try {
        LogStateInfo("ExitAdditiveState " + ClassName(state));
        co_await Engine::RunRoutine(state->Exit());
        Tell(state, &IGASFocus::OnLostFocus);
        LogStateInfo("ExitedAdditiveState " + ClassName(state));
        OnExitAdditiveState.Raise(state);
        // Comes last and reads the stack again, so focus goes to whatever is on top after the exit
        // and its listeners.
        Tell(CurrentAdditiveState(), &IGASFocus::OnFocus);
    } catch (...) {
        LogCaught();
        const Base::ErrorText error = Base::TextOf(std::current_exception());
        LogStateInfo(error.Message + ":" + error.StackTrace);
    }
}

AdditiveStatePtr GameStateManager::CurrentAdditiveState() {
    return TheMachine().Stack.PeekFirst();
}

AdditiveStatePtr GameStateManager::GetAdditiveState(const std::string& name) {
    const auto& stack = TheMachine().Stack;
    return stack.ContainsKey(name) ? stack.Get(name) : nullptr;
}

bool GameStateManager::IsCurrentAdditiveState(std::optional<std::string_view> name) {
    return HasName(CurrentAdditiveState(), name);
}

void GameStateManager::Update() {
    // The local pointer keeps the state alive through the call, even if the current state is
    // replaced meanwhile.
    if (const StatePtr state = CurrentState()) {
        state->Update();
    }
}

void GameStateManager::LateUpdate() {
    if (const StatePtr state = CurrentState()) {
        state->LateUpdate();
    }
}

void GameStateManager::LogStateInfo(std::string_view message) {
    KVN_LOG("LogStateInfo: {0}", message);
}

void GameStateManager::StartAfresh() {
    // IterationState keeps a reference to the Machine across its waits, which is why no pass may
    // be running here.
    Machines().RenewAll();
}

} // namespace KVN::GameState
