#pragma once

#include "app/states/AdditiveState.h"
#include "app/states/GSBase.h"
#include "base/Event.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace KVN::GameState {

/// Runs one main state at a time, with a stack of additive states on top of it. Changes take frames, so requests are
/// queued and worked off in passes: a main state, then all pops, then one push. What a state throws is logged, and the
/// machine goes on. Main thread only.
class GameStateManager {
public:
    static inline Base::Event<const StatePtr&> OnEnterGameState;
    static inline Base::Event<const AdditiveStatePtr&> OnEnterAdditiveState;
    static inline Base::Event<const AdditiveStatePtr&> OnExitAdditiveState;

    /// When its turn comes, waiting pushes and pops are dropped and every additive state is exited.
    static void AddState(StatePtr state);
    static void AddState(const std::vector<StatePtr>& states) { AddStates(states); }
    static void AddStates(const std::vector<StatePtr>& states);
    /// Forgets the main states that wait.
    static void ClearStates();
    static void ReenterCurrentStage();
    /// Only tells the state, which stays current.
    static void AbortCurrentStage();

    [[nodiscard]] static StatePtr CurrentState();
    /// No name stands for no state.
    [[nodiscard]] static bool IsCurrentState(std::optional<std::string_view> name);
    template <class T>
    [[nodiscard]] static bool IsCurrentState() {
        return dynamic_cast<const T*>(CurrentState().get()) != nullptr;
    }

    static void PushAdditiveState(AdditiveStatePtr state);
    static void PopAdditiveState();
    /// One push or pop now, ahead of the queues. A state whose name is on the stack only brings that one to the top.
    static Base::Task<> EnterAdditiveState(AdditiveStatePtr state);
    static Base::Task<> ExitAdditiveState();

    [[nodiscard]] static AdditiveStatePtr CurrentAdditiveState();
    [[nodiscard]] static AdditiveStatePtr GetAdditiveState(const std::string& name);
    [[nodiscard]] static bool IsCurrentAdditiveState(std::optional<std::string_view> name);
    template <class T>
    [[nodiscard]] static bool IsCurrentAdditiveState() {
        return dynamic_cast<const T*>(CurrentAdditiveState().get()) != nullptr;
    }

    /// For the application object. They reach the main state only.
    static void Update();
    static void LateUpdate();

    static void LogStateInfo(std::string_view message);

    /// Forgets the current state, the stack and every request that waits, without telling any state, as in a new
    /// process; for code (and tests) that starts over while the process goes on. Not while a pass runs.
    static void StartAfresh();
};

} // namespace KVN::GameState
