#pragma once

#include "base/async/Routine.h"
#include "base/async/YieldObject.h"
#include "platform/engine/Component.h"

#include <functional>
#include <string>
#include <string_view>

namespace NYX {

using Base::IYieldObject;

/// Runs the SDK's routines by name, on a hidden object that SDKContext::RegisterUpdate creates. Starting anything
/// before that logs an error and does nothing. Main thread only.
class NYXCoroutineMgr final : public Engine::Component {
public:
    /// Runs the first step now. A routine of the same name is stopped. The routine ends with `owner`, if one is given.
    static Engine::RoutineHandle StartCoroutine(Base::Routine routine, std::string name = {},
                                                Engine::Object* owner = nullptr);
    static void StopCoroutine(std::string_view name);
    /// The pump is one of them.
    static void StopAllCoroutines();
    static void SuspendCoroutine(std::string_view name);
    static void ResumeCoroutine(std::string_view name);
    [[nodiscard]] static bool HasCoroutine(std::string_view name);
    [[nodiscard]] static std::string GetUniqueName(std::string_view prefix);

    /// After `delay` seconds of game time.
    static void DelayCall(float delay, std::function<void()> action);
    static void CallEndOfFrame(std::function<void()> action);

    static void RegisterType();

private:
    void OnCreate() override;
};

} // namespace NYX
