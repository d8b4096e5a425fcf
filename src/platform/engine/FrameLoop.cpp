/*
 * Drives a frame through its phases and keeps the lists of components that each per-frame hook
 * visits. A component that begins to run waits among the newcomers until its OnStart, and joins
 * the hook lists just before it. Each listed component stores its own position per hook, so it can
 * leave at once by nulling its slot; the gaps are closed after a pass. All of this state sits in
 * one State object.
 */
#include "platform/engine/FrameLoop.h"

#include "base/Immortal.h"
#include "base/ScopeExit.h"
#include "platform/engine/Internals.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"

namespace Engine {
namespace {

/// A component that leaves makes a gap, so that it may do so while the list is being walked.
struct HookList {
    // A component's m_FrameListIndex for this hook is its position here, or -1 when it is not
    // listed. A null entry is a gap.
    std::vector<Component*> Components;
    bool HasGaps = false;
};

struct State {
    std::array<Base::Event<>, PhaseCount> Handlers;
    std::array<HookList, Updater::HookCount> Lists;
    std::vector<Ref<Component>> Newcomers;
    bool InFrame = false;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

void RunPhase(Phase phase, std::optional<Updater::Hook> hook = std::nullopt) {
    RaiseLogged(FrameLoop::On(phase));
    if (hook) {
        Updater::Run(*hook);
    }
    RoutineQueue::Run(phase);
    WaitQueue::Run(phase);
}

} // namespace

void Updater::Add(Component& component) {
    // Switching on, off and on again before the start queues a component twice; StartNewcomers
    // then skips the second entry because m_Started is set.
    if (!component.m_Started) {
        Get().Newcomers.emplace_back(&component);
        return;
    }
    for (const Hook hook : {FixedUpdate, Update, LateUpdate}) {
        if ((component.m_UnusedFrameHooks & (1 << hook)) == 0 && component.m_FrameListIndex[hook] < 0) {
            std::vector<Component*>& list = Get().Lists[hook].Components;
            component.m_FrameListIndex[hook] = static_cast<int32_t>(list.size());
            list.push_back(&component);
        }
    }
}

void Updater::Remove(Component& component) noexcept {
    for (const Hook hook : {FixedUpdate, Update, LateUpdate}) {
        Remove(component, hook);
    }
}

void Updater::Remove(Component& component, Hook hook) noexcept {
    // Setting the index to -1 makes a second removal do nothing.
    if (const int32_t index = std::exchange(component.m_FrameListIndex[hook], -1); index >= 0) {
        HookList& list = Get().Lists[hook];
        list.Components[static_cast<size_t>(index)] = nullptr;
        list.HasGaps = true;
    }
}

void Updater::RemoveForGood(Component& component, Hook hook) noexcept {
    component.m_UnusedFrameHooks |= static_cast<uint8_t>(1 << hook);
    Remove(component, hook);
}

void Updater::StartNewcomers() {
    std::vector<Ref<Component>>& newcomers = Get().Newcomers;
    // OnStart may add to the list.
    for (size_t i = 0; i < newcomers.size(); ++i) {
        Component* component = newcomers[i];
        // One that stopped running before its turn is dropped here unstarted; enabling it again
        // queues it anew.
        if (component != nullptr && component->m_Running && !std::exchange(component->m_Started, true)) {
            // Listed before OnStart, so that if OnStart disables the component, the removal finds
            // it in the lists.
            Add(*component);
            LogExceptions([component] { component->OnStart(); });
        }
    }
    newcomers.clear();
}

void Updater::Compact(Hook hook) noexcept {
    HookList& list = Get().Lists[hook];
    if (!std::exchange(list.HasGaps, false)) {
        return;
    }
    // Order is kept, but positions shift: [A, null, B] becomes [A, B], and B's index goes from 2
    // to 1. Without renumbering, a later removal would clear the wrong slot.
    std::erase(list.Components, nullptr);
    int32_t index = 0;
    for (Component* component : list.Components) {
        component->m_FrameListIndex[hook] = index++;
    }
}

template <void (Component::*Method)()>
void Updater::CallAll(const std::vector<Component*>& components) {
    // Those that join meanwhile have their first turn in the next pass.
    for (size_t i = 0, count = components.size(); i < count; ++i) {
        if (Component* component = components[i]) [[likely]] {
            LogExceptions([component] { (component->*Method)(); });
        }
    }
}

void Updater::Run(Hook hook) {
    static constexpr std::array Passes{&CallAll<&Component::OnFixedUpdate>, &CallAll<&Component::OnUpdate>,
                                       &CallAll<&Component::OnLateUpdate>};
    // Handlers of this phase have already run and may have enabled components; those start now and
    // take part in this pass.
    StartNewcomers();
    Passes[hook](Get().Lists[hook].Components);
    // All of them, because the fixed phase does not run while game time stands still.
    for (const Hook each : {FixedUpdate, Update, LateUpdate}) {
        Compact(each);
    }
}

void FrameLoop::RunFrame() {
    // The thread is tested first, so a call from another thread leaves the flag alone. A nested
    // call throws before `leave` exists and so does not clear the outer frame's flag.
    if (!Base::MainThread::IsCurrent() || std::exchange(Get().InFrame, true)) {
        throw Base::InvalidOperationException("Frames run on the main thread, one after another.");
    }
    const Base::ScopeExit leave([] { Get().InFrame = false; });

    Time::BeginFrame();
    Base::MainThread::Drain();
    RunPhase(Phase::Early);
    // Components enabled so far start here, ahead of the handlers of the next phase, which
    // RunPhase raises before its own call to start newcomers.
    Updater::StartNewcomers();
    while (Time::NextFixedStep()) {
        RunPhase(Phase::Fixed, Updater::FixedUpdate);
    }
    RunPhase(Phase::Update, Updater::Update);
    RunPhase(Phase::Late, Updater::LateUpdate);
    ObjectTable::DestroyDue();
    RunPhase(Phase::PreRender);
    if (Time::WillRenderThisFrame()) {
        RunPhase(Phase::Render);
    }
    RunPhase(Phase::EndOfFrame);
    // Takes objects whose destruction was asked for since the call after Late. Reclaim follows,
    // since retiring them queues more memory for it.
    ObjectTable::DestroyDue();
    ObjectTable::Reclaim();
}

Base::Event<>& FrameLoop::On(Phase phase) noexcept {
    return Get().Handlers[static_cast<size_t>(phase)];
}

} // namespace Engine
