// How the engine's own sources reach each other. Nothing outside this folder includes it.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/FrameLoop.h"

namespace Engine {

/// Sums of frame times fall a hair short of the round figure they stand for; that must not cost a wait a frame.
[[nodiscard]] inline bool HasReached(double now, double deadline) noexcept {
    constexpr double Tolerance = 1e-5;
    return now + Tolerance >= deadline;
}

/// Gives objects their handles, owns them, and ends their lives.
class ObjectTable {
public:
    static void Register(Object& object);
    static void Own(Object& object) noexcept { object.m_Owned = true; }
    /// Marks the object as going. False when that has been done already.
    [[nodiscard]] static bool BeginDestroy(Object& object) noexcept;
    /// Kills its handles and queues its memory for Reclaim. Doing so again does nothing.
    static void Retire(Object& object);
    static void DestroyNow(Object& object);

    static void DestroyDue();
    static void Reclaim();
};

/// The lists of components that get OnStart and the per-frame hooks.
class Updater {
public:
    enum Hook { FixedUpdate, Update, LateUpdate, HookCount };

    static void Add(Component& component);
    static void Remove(Component& component) noexcept;
    /// The component does not override that hook.
    static void RemoveForGood(Component& component, Hook hook) noexcept;
    static void StartNewcomers();
    /// Starts the components that are new, then runs the hook of all.
    static void Run(Hook hook);

private:
    static void Remove(Component& component, Hook hook) noexcept;
    static void Compact(Hook hook) noexcept;
    template <void (Component::*Method)()>
    static void CallAll(const std::vector<Component*>& components);
};

class RoutineQueue {
public:
    /// The routine takes its first step in Begin.
    [[nodiscard]] static RoutineHandle Prepare(Base::Routine routine);
    static void Begin(const RoutineHandle& handle);
    static void Run(Phase phase);
};

class Wait;

class WaitQueue {
public:
    static void Add(Wait& wait, Base::Continuation waiter);
    static void Run(Phase phase);
};

inline constexpr size_t PhaseCount = static_cast<size_t>(Phase::EndOfFrame) + 1;

} // namespace Engine
