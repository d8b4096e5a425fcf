#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <variant>

namespace Base {

/// What a routine may `co_yield`, beside `nullptr` (the next frame) and another Routine (run it to its end).
struct WaitForSeconds {
    float Seconds = 0;
};
struct WaitForSecondsRealtime {
    float Seconds = 0;
};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
/// Tested once per frame, from the next frame on.
struct WaitFor {
    std::function<bool()> IsDone;
};

/// A coroutine that runs only when it is stepped, as the engine does once per frame for a component that hosts it.
/// Copies share the coroutine; it is destroyed where it stands when the last one goes.
class [[nodiscard]] Routine {
public:
    using Yield = std::variant<std::nullptr_t, WaitForSeconds, WaitForSecondsRealtime, WaitForEndOfFrame,
                               WaitForFixedUpdate, WaitFor, Routine>;
    struct promise_type;

    /// A routine with no steps.
    Routine() noexcept = default;

    /// Runs to the next yield and says whether there was one. An exception ends the routine and reaches the caller.
    bool MoveNext() const;
    /// What it yielded last; nullptr before the first step and after the last.
    [[nodiscard]] const Yield& Current() const noexcept;
    [[nodiscard]] bool IsDone() const noexcept;

    friend bool operator==(const Routine&, const Routine&) = default;

private:
    std::shared_ptr<promise_type> m_Promise;
};

struct Routine::promise_type {
    Yield Current;
    std::exception_ptr Error;
    bool Running = false;

    Routine get_return_object();
    std::suspend_always initial_suspend() const noexcept { return {}; }
    std::suspend_always final_suspend() const noexcept { return {}; }
    std::suspend_always yield_value(Yield wait);
    void return_void();
    void unhandled_exception() noexcept;
    /// A routine yields; it cannot await.
    void await_transform() = delete;
};

} // namespace Base
