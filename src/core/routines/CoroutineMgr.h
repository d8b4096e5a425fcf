#pragma once

#include "base/async/Routine.h"
#include "base/async/YieldObject.h"
#include "platform/engine/Component.h"

#include <functional>
#include <string>
#include <string_view>

namespace KVN {

using Base::IYieldObject;

/// Runs routines by name. It sits on an object of the boot scene; starting anything before that exists throws
/// InvalidOperationException. Main thread only.
class CoroutineMgr final : public Engine::Component {
public:
    /// Runs the first step now. A routine of the same name is stopped, with an error logged. The routine ends with
    /// `owner`, which is the manager's own object when it is null or gone.
    static Engine::RoutineHandle StartCoroutine(Base::Routine routine, std::string name = {},
                                                Engine::Object* owner = nullptr);
    static void StopCoroutine(std::string_view name);
    static void StopAllCoroutines();
    static void SuspendCoroutine(std::string_view name);
    static void ResumeCoroutine(std::string_view name);
    [[nodiscard]] static bool HasCoroutine(std::string_view name);

    /// After `delay` seconds of game time.
    static void DelayCall(float delay, std::function<void()> action);
    /// After this frame's rendering. StopAllCoroutines does not cancel it.
    static void CallEndOfFrame(std::function<void()> action);

    static void RegisterType();

private:
    void OnCreate() override;
};

/// Shares waits among the durations that fall in one hundredth of a second: each gets the first one asked for.
class WaitForSecondsCache {
public:
    [[nodiscard]] static Base::WaitForSeconds Wait(float waitingTime);
};

} // namespace KVN
