#pragma once

#include <memory>
#include <utility>

namespace KVN {

/// A state of a StateMachine. Init and DeInit are for whoever makes the state; the machine never calls them.
template <class T>
class IState {
public:
    virtual ~IState() = default;

    virtual void Init() {}
    virtual void DeInit() {}
    virtual void Enter(T owner) = 0;
    virtual void Execute(T owner) = 0;
    virtual void Exit(T owner) = 0;
};

/// A finite-state machine. T is a handle to the owner, such as a pointer; states are shared with their maker.
template <class T>
class StateMachine {
public:
    using State = std::shared_ptr<IState<T>>;

    explicit StateMachine(T owner) : m_Owner(std::move(owner)) {}

    [[nodiscard]] const T& Owner() const noexcept { return m_Owner; }

    /// The setters neither enter nor exit a state.
    [[nodiscard]] State CurrentState() const noexcept { return m_CurrentState; }
    void SetCurrentState(State state) noexcept { m_CurrentState = std::move(state); }
    [[nodiscard]] State PreviousState() const noexcept { return m_PreviousState; }
    void SetPreviousState(State state) noexcept { m_PreviousState = std::move(state); }
    /// Executed before the current state in every update, and never entered or exited.
    [[nodiscard]] State GlobalState() const noexcept { return m_GlobalState; }
    void SetGlobalState(State state) noexcept { m_GlobalState = std::move(state); }

    void Update() {
        Call(m_GlobalState, &IState<T>::Execute);
        Call(m_CurrentState, &IState<T>::Execute);
    }

    void ChangeState(State newState) {
        if (IsInState(newState)) {
            return;
        }
        m_PreviousState = m_CurrentState;
        Call(m_CurrentState, &IState<T>::Exit);
        m_CurrentState = std::move(newState);
        Call(m_CurrentState, &IState<T>::Enter);
    }

    void RevertToPreviousState() { ChangeState(m_PreviousState); }
    [[nodiscard]] bool IsInState(const State& state) const noexcept { return state == m_CurrentState; }

private:
    // By value: the state may replace itself during the call.
    void Call(State state, void (IState<T>::*step)(T)) {
        if (state) {
            (*state.*step)(m_Owner);
        }
    }

    T m_Owner;
    State m_CurrentState;
    State m_PreviousState;
    State m_GlobalState;
};

} // namespace KVN
