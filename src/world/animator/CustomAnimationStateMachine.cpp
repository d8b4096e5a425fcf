/*
 * Plays baked clips as the states of a small machine: time, events and transitions are tracked
 * here, while the renderers get the clip's values through property blocks. The constructor
 * validates the asset and resolves names to indices. Update applies a queued state, advances the
 * current one, fires its events and tests transitions at the clip's end; parameter setters test
 * them at once. Play calls and setters go through SetState, which queues a state in m_Next, and
 * SwitchToNextState makes the change. m_Switches counts those changes, so that code calling a
 * listener can tell whether the state was swapped meanwhile.
 */
#include "world/animator/CustomAnimationStateMachine.h"

#include "platform/engine/Animator.h"
#include "platform/engine/Log.h"
#include "platform/engine/Math.h"
#include "platform/engine/Time.h"
#include "platform/render/PropertyBlock.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace VertexAnimation {
namespace {

// This id and the three below are built on the first call rather than during static
// initialisation, and each is then reused for every renderer.
const Engine::PropertyId& AnimationDataId() {
    static const Engine::PropertyId id("_AnimationData");
    return id;
}
const Engine::PropertyId& AnimSampleOffsetId() {
    static const Engine::PropertyId id("_AnimSampleOffset");
    return id;
}
const Engine::PropertyId& BoundMinId() {
    static const Engine::PropertyId id("_BoundMin");
    return id;
}
const Engine::PropertyId& BoundRangeId() {
    static const Engine::PropertyId id("_BoundRange");
    return id;
}

// The parameter's type field is compared as a plain integer, so the enum values are converted once
// here and can serve as case labels.
constexpr int32_t Float = static_cast<int32_t>(AnimationParameterType::Float);
constexpr int32_t Int = static_cast<int32_t>(AnimationParameterType::Int);
constexpr int32_t Bool = static_cast<int32_t>(AnimationParameterType::Bool);
constexpr int32_t Trigger = static_cast<int32_t>(AnimationParameterType::Trigger);

/// Truncation of a float to 32 bits that stays defined: out of range and not-a-number give the nearest bound, and
/// not-a-number the lowest, which every clip treats as outside.
int32_t ToFrame(float value) {
    // The comparison is negated so that not-a-number, for which every comparison is false, also
    // takes this branch.
    if (!(value > static_cast<float>(std::numeric_limits<int32_t>::min()))) {
        return std::numeric_limits<int32_t>::min();
    }
    // The largest int32_t has no exact float and rounds up to 2147483648, which would overflow the
    // cast below. Hence >= and not >.
    if (value >= static_cast<float>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// Tests one condition against the parameter's live value, which is kept in its default fields. A
// mode that does not fit the type, such as Greater on a Bool, never holds, so the transition it
// belongs to cannot fire.
bool Holds(const CustomAnimStateTransitionCondition& condition, const AnimationParameterInfo& parameter) {
    using Mode = TransitionConditionMode;
    switch (parameter.type) {
    case Float:
    case Int: {
        const float value = parameter.type == Float ? parameter.defaultFloat : static_cast<float>(parameter.defaultInt);
        switch (condition.mode) {
        case Mode::Greater:
            return value > condition.threshold;
        case Mode::Less:
            return value < condition.threshold;
        case Mode::Equals:
            return Engine::Math::Approximately(value, condition.threshold);
        case Mode::NotEqual:
            return !Engine::Math::Approximately(value, condition.threshold);
        default:
            return false;
        }
    }
    case Bool:
    case Trigger:
        return condition.mode == Mode::If ? parameter.defaultBool
                                          : condition.mode == Mode::IfNot && !parameter.defaultBool;
    default:
        return false;
    }
}

// Returns the first match, or -1 when the name is absent; callers must check for that before
// indexing.
int32_t IndexOf(const std::vector<AnimationParameterInfo>& parameters, std::string_view name) {
    const auto found = std::ranges::find(parameters, name, &AnimationParameterInfo::name);
    return found == parameters.end() ? -1 : static_cast<int32_t>(found - parameters.begin());
}

} // namespace

int32_t AnimatorNameHash(std::string_view name) {
    return Engine::Animator::StringToHash(name);
}

// The hash is taken from the member, because the argument of the same name has already been moved
// from. This relies on parameter being declared before parameterHash, since members initialise in
// declaration order.
CustomAnimStateTransitionCondition::CustomAnimStateTransitionCondition(TransitionConditionMode mode,
                                                                       std::string parameter, float threshold)
    : mode(mode), parameter(std::move(parameter)), parameterHash(AnimatorNameHash(this->parameter)),
      threshold(threshold) {}

// All conditions must hold, and the exit time must be reached if there is one. With an exit time
// of 0.75, a parameter set at 0.6 of the clip does not fire; its value stays, and is tested again
// at the clip's end or at the next parameter change. A transition without conditions is refused
// here and left to CheckFreeTransition.
bool CustomAnimStateTransition::Match(float normalizedTime, std::vector<AnimationParameterInfo>& parameters) const {
    if (conditions.empty() || (hasExitTime && normalizedTime < exitTime)) {
        return false;
    }
    for (const CustomAnimStateTransitionCondition& condition : conditions) {
        if (!Holds(condition, parameters[condition.parameterIndex])) {
            return false;
        }
    }
    // Only a transition that fires consumes the triggers its conditions name.
    for (const CustomAnimStateTransitionCondition& condition : conditions) {
        AnimationParameterInfo& parameter = parameters[condition.parameterIndex];
        if (parameter.type == Trigger) {
            parameter.defaultBool = false;
        }
    }
    return true;
}

// The time can lie outside the clip, through a start offset or in mid-advance, so the ratio is
// clamped. The transition tests compute their own, unclamped ratio.
float CustomAnimationState::GetNormalizedCurrentTime() const noexcept {
    return std::clamp(m_CurrentTime / animInfo.lengthInSeconds, 0.0f, 1.0f);
}

// With 5 frames over 2 s the step is 0.5 s, so time 1.2 gives 2.4 and frame 2. The floor sends a
// slightly negative time to frame -1, not 0.
int32_t CustomAnimationState::GetFrame(float time) const noexcept {
    return ToFrame(std::floor(time / m_TimeStep));
}

void CustomAnimationState::Reset(float startTime) {
    m_CurrentTime = startTime;
    m_CurrentFrame = GetFrame(startTime);
    ResetAnimEventTriggerState();
}

void CustomAnimationState::ResetAnimEventTriggerState() {
    std::ranges::fill(m_TriggeredEvents, char{0});
}

// Builds the states in two passes and throws BrokenAnimationAsset on data that could not be
// played, so the methods below index without checking again. The parameters are copied: setting
// one changes this machine alone and not the shared asset.
CustomAnimationStateMachine::CustomAnimationStateMachine(const BakedAnimationData& data,
                                                         const AnimatorRenderers& renderers)
    : m_Parameters(data.parameterInfo) {
    if (data.animationStateInfo.empty()) {
        throw BrokenAnimationAsset("it has no state");
    }
    const auto clipCount = static_cast<int32_t>(data.animationInfo.size());
    m_States.reserve(data.animationStateInfo.size());
    for (const AnimationStateInfo& info : data.animationStateInfo) {
        if (info.animationIndex < 0 || info.animationIndex >= clipCount) {
            throw BrokenAnimationAsset(
                fmt::format("state '{}' plays clip {} of {}", info.stateName, info.animationIndex, clipCount));
        }
        const AnimationInfo& clip = data.animationInfo[info.animationIndex];
        // Two frames are the least that give a time step, as it divides by totalFrames - 1. The
        // negated comparison also rejects a length that is not a number.
        if (clip.totalFrames < 2 || !(clip.lengthInSeconds > 0) || !std::isfinite(clip.lengthInSeconds)) {
            throw BrokenAnimationAsset(fmt::format("clip '{}' has {} frames over {} s", clip.clipName, clip.totalFrames,
                                                   clip.lengthInSeconds));
        }
        if (const std::string fault = data.SpeedFault(info); !fault.empty()) {
            throw BrokenAnimationAsset(fmt::format("state '{}': {}", info.stateName, fault));
        }
        CustomAnimationState& state = m_States.emplace_back();
        state.id = AnimatorNameHash(info.stateName);
        state.stateInfo = info;
        state.animInfo = clip;
        for (const MaterialInfo* entry : data.MaterialInfosOfClip(info.animationIndex)) {
            state.materialInfos.push_back(*entry);
        }
        // SetMaterialAnimationData indexes these entries by renderer slot without a check, so
        // later calls must not pass more renderers than were given here.
        if (state.materialInfos.size() < renderers.size()) {
            throw BrokenAnimationAsset(fmt::format("state '{}' has material values for {} of {} renderers",
                                                   info.stateName, state.materialInfos.size(), renderers.size()));
        }
        // Frames are the ends of the steps, so 5 frames have 4 steps between them: over 2 s each
        // lasts 0.5 s, and the last frame lies exactly at the clip's length.
        state.m_TimeStep = clip.lengthInSeconds / static_cast<float>(clip.totalFrames - 1);
        state.m_TriggeredEvents.assign(info.events.size(), 0);
        const AnimationSpeedInfo speed = info.speedInfo.value_or(AnimationSpeedInfo{});
        // Stored back so that speedInfo is always filled in, which GetStateSpeed relies on when it
        // dereferences it.
        state.stateInfo.speedInfo = speed;
        if (speed.speedParameterActive) {
            state.m_SpeedParameter = IndexOf(m_Parameters, speed.speedParameter);
            if (state.m_SpeedParameter < 0) {
                throw BrokenAnimationAsset(fmt::format("state '{}' takes its speed from no parameter '{}'",
                                                       info.stateName, speed.speedParameter));
            }
        }
    }
    // Transitions name other states, possibly later ones in the asset, so they can be resolved
    // only once all states exist.
    for (CustomAnimationState& state : m_States) {
        for (const AnimationTransitionInfo& info : state.stateInfo.transitions) {
            CustomAnimStateTransition& transition = state.transitions.emplace_back();
            transition.from = GetState(info.fromStateName);
            if (transition.from < 0) {
                throw BrokenAnimationAsset(fmt::format("a transition of state '{}' leaves no state '{}'",
                                                       state.stateInfo.stateName, info.fromStateName));
            }
            // A target that names no state stays -1, which Update and CheckTransition read as no
            // transition.
            transition.to = GetState(info.toStateName);
            for (const AnimationTransitionConditionInfo& conditionInfo : info.conditions) {
                CustomAnimStateTransitionCondition& condition =
                    transition.conditions.emplace_back(static_cast<TransitionConditionMode>(conditionInfo.mode),
                                                       conditionInfo.parameter, conditionInfo.threshold);
                // Resolved once, so Match can index the parameters directly. The order of
                // m_Parameters must therefore not change after construction.
                condition.parameterIndex = IndexOf(m_Parameters, condition.parameter);
                if (condition.parameterIndex < 0) {
                    throw BrokenAnimationAsset(fmt::format("a transition of state '{}' tests no parameter '{}'",
                                                           state.stateInfo.stateName, condition.parameter));
                }
            }
            transition.hasExitTime = info.hasExitTime;
            transition.exitTime = info.exitTime;
            transition.transitionOffset = info.transitionOffset;
            // Kept in seconds either way: a relative duration of 0.25 on a 2 s clip becomes 0.5 s.
            transition.transitionDuration =
                info.fixedDuration ? info.transitionDuration : info.transitionDuration * state.animInfo.lengthInSeconds;
        }
    }
    // Comes last because it reads the finished states; the renderers then show the starting state
    // before any Update.
    SetMaterialAnimationData(renderers);
}

void CustomAnimationStateMachine::Update(const AnimatorRenderers& renderers) {
    // A state queued since the last step starts now and is advanced in this same step. The switch
    // counter is read after this, so that only switches made by listeners show up as a difference.
    SwitchToNextState(renderers);
    const uint64_t switches = m_Switches;
    const int32_t target = Advance(m_States[m_Current]);
    if (target < 0) {
        return;
    }
    // Cleared only when a transition was found. Without one, the offset may belong to a state that
    // a listener has just queued, and the next Update still needs it.
    m_NextStateStartOffset = 0;
    if (m_Next >= 0 && switches == m_Switches) {
        // A listener asked for a state during the advance: the transition's target wins, at once.
        m_Next = target;
        SwitchToNextState(renderers);
    } else if (target != m_Current) {
        m_Next = target;
    }
}

// Moves the state on by one step and returns the index of the state to go to, or -1 to stay. The
// order matters: events fire first, then transitions are tested with the time still beyond the
// end, and only then is the time wrapped or held.
int32_t CustomAnimationStateMachine::Advance(CustomAnimationState& state) {
    const uint64_t switches = m_Switches;
    // A speed or speed parameter that is no finite number (one from a table's NaN, say) advances nothing: the clip
    // neither jumps to its end nor starts again, and it goes on once the speed is a number.
    const float advanced = state.m_CurrentTime + Engine::Time::DeltaTime() * GetStateSpeed(state) * m_Speed;
    if (std::isfinite(advanced)) [[likely]] {
        state.m_CurrentTime = advanced;
    }
    state.m_CurrentFrame = ToFrame(state.m_CurrentTime / state.m_TimeStep);
    // Runs before the end of the clip is handled, so events close to the end still fire in the
    // step that passes it, before a loop clears their flags.
    UpdateEvents(state);
    if (switches != m_Switches) {
        // A listener switched the state; this one was reset and is no longer played.
        return -1;
    }
    const int32_t lastFrame = state.animInfo.totalFrames - 1;
    // Only a clip that has left its frame range goes on to test transitions. With 5 frames over 2
    // s, time 2.3 gives frame 4 and is still inside; time 2.5 gives frame 5 and is outside. The
    // clip thus runs up to one time step past its length first.
    if (state.m_CurrentFrame >= 0 && state.m_CurrentFrame <= lastFrame) {
        return -1;
    }
    const int32_t target = CheckStateTransition(state);
    if (state.animInfo.loop) {
        // The time beyond the end is dropped: the clip starts again from its first frame.
        state.m_CurrentTime = 0;
        state.m_CurrentFrame = 0;
        state.ResetAnimEventTriggerState();
    } else {
        // The state is held at its end, and its event flags stay set so that nothing fires twice.
        // Time keeps advancing from here in later steps, so the transitions are tested again
        // whenever it has run a full time step past the end.
        state.m_CurrentFrame = lastFrame;
        state.m_CurrentTime = state.animInfo.lengthInSeconds;
    }
    return target;
}

// The speed parameter multiplies the state's own speed and does not replace it: 1.5 with a
// parameter value of 0.5 gives 0.75. Advance applies m_Speed on top.
float CustomAnimationStateMachine::GetStateSpeed(const CustomAnimationState& state) const {
    const float speed = state.stateInfo.speedInfo->speed;
    return state.m_SpeedParameter < 0 ? speed : speed * m_Parameters[state.m_SpeedParameter].defaultFloat;
}

void CustomAnimationStateMachine::UpdateEvents(CustomAnimationState& state) {
    const uint64_t switches = m_Switches;
    const std::vector<AnimationEventInfo>& events = state.stateInfo.events;
    // A switch made by a listener resets this state and its flags, so the remaining events must
    // not fire; the counter ends the loop.
    for (size_t i = 0; i < events.size() && switches == m_Switches; ++i) {
        // Compares with "reached or passed", so a long step fires every event it jumped over, in
        // the order they are stored and not by time.
        if (!state.m_TriggeredEvents[i] && events[i].time <= state.m_CurrentTime) {
            // Marked before the call: if the listener switches states, the reset clears the flag,
            // and marking afterwards would leave it set for the next time this state plays.
            state.m_TriggeredEvents[i] = 1;
            TriggerEventCallback(events[i]);
        }
    }
}

// One event goes to each registered listener in turn: int, string, float. Each member is read just
// before its call, so a listener that clears the callbacks also silences those after it.
void CustomAnimationStateMachine::TriggerEventCallback(const AnimationEventInfo& event) {
    // Each listener is copied before the call, so that one may replace or clear the listeners while it runs.
    if (IntEventCallback onInt = m_IntEventCallback) {
        onInt(event.functionName, event.intParameter);
    }
    if (StringEventCallback onString = m_StringEventCallback) {
        onString(event.functionName, event.stringParameter);
    }
    if (FloatEventCallback onFloat = m_FloatEventCallback) {
        onFloat(event.functionName, event.floatParameter);
    }
}

// The first transition in asset order that matches wins, and the search must stop there, since a
// match has already consumed its triggers. A looping clip leaves only through conditions; one that
// does not loop may also take a transition without any.
int32_t CustomAnimationStateMachine::CheckStateTransition(CustomAnimationState& state) {
    // Not clamped: when Advance asks at 2.5 s of a 2 s clip this is 1.25, so an exit time of 1
    // counts as reached.
    const float normalized = state.m_CurrentTime / state.animInfo.lengthInSeconds;
    for (const CustomAnimStateTransition& transition : state.transitions) {
        if (transition.Match(normalized, m_Parameters)) {
            return transition.to;
        }
    }
    return state.animInfo.loop ? -1 : CheckFreeTransition(state);
}

// Looks only at transitions without conditions, for which the exit time alone decides. Nothing is
// consumed here, so the method can be const.
int32_t CustomAnimationStateMachine::CheckFreeTransition(const CustomAnimationState& state) const {
    const float normalized = state.m_CurrentTime / state.animInfo.lengthInSeconds;
    for (const CustomAnimStateTransition& transition : state.transitions) {
        if (transition.conditions.empty() && transition.MatchExitTimeOnly(normalized)) {
            return transition.to;
        }
    }
    return -1;
}

// Queues the state for the next Update. If another is already waiting, the new one replaces it and
// is entered at once: Play of A and then of B before an Update goes straight to B. Asking for the
// state already playing, with nothing queued, lets it run on and does not restart it.
void CustomAnimationStateMachine::SetState(int32_t state, float startOffsetSeconds,
                                           const AnimatorRenderers& renderers) {
    // An offset that is no finite number starts the state at its beginning, rather than at a NaN time.
    m_NextStateStartOffset = std::isfinite(startOffsetSeconds) ? startOffsetSeconds : 0.0f;
    if (m_Next >= 0) {
        m_Next = state;
        SwitchToNextState(renderers);
    } else if (state != m_Current) {
        m_Next = state;
    }
}

// The one place where m_Current changes. The state being left is reset so that its events can fire
// again next time. m_NextStateStartOffset must still hold the new state's offset, as both the
// second Reset and the material values use it.
void CustomAnimationStateMachine::SwitchToNextState(const AnimatorRenderers& renderers) {
    if (m_Next < 0) {
        return;
    }
    m_States[m_Current].Reset(0);
    m_Current = std::exchange(m_Next, -1);
    m_States[m_Current].Reset(m_NextStateStartOffset);
    // Tells Advance and UpdateEvents, which may be further up the call stack, that the state they
    // hold is no longer the current one.
    ++m_Switches;
    SetMaterialAnimationData(renderers);
}

// Hands each renderer the clip's time window and sampling values. It is called on construction and
// on a switch, not on every step, so the values are given as absolute engine times.
void CustomAnimationStateMachine::SetMaterialAnimationData(const AnimatorRenderers& renderers) {
    const CustomAnimationState& state = m_States[m_Current];
    const AnimationInfo& clip = state.animInfo;
    const auto now = static_cast<float>(Engine::Time::GameTimeAsDouble());
    // The engine time at which clip time 0 lies, and the one at which the clip holds its end.
    const float start = now - m_NextStateStartOffset;
    const float end = clip.loop ? 100000000.0f : start + clip.lengthInSeconds - 0.01f;
    for (size_t slot = 0; slot < renderers.size(); ++slot) {
        const Engine::Ref<Engine::MeshRenderer>& renderer = renderers[slot];
        // A missing renderer is skipped but keeps its slot, so the others still match their
        // entries in materialInfos.
        if (!renderer) {
            continue;
        }
        const MaterialInfo& entry = state.materialInfos[slot];
        // m_Props is shared by all renderers, so it is loaded from this one before the four values
        // are changed; otherwise it would carry over what the previous renderer had.
        renderer->GetPropertyBlock(m_Props);
        m_Props.SetVector(AnimationDataId(), {start, end, clip.lengthInSeconds, entry.endFrameRatio});
        m_Props.SetFloat(AnimSampleOffsetId(), entry.sampleOffset);
        m_Props.SetVector(BoundMinId(), {entry.boundMin.x, entry.boundMin.y, entry.boundMin.z, 0});
        m_Props.SetVector(BoundRangeId(), {entry.boundRange.x, entry.boundRange.y, entry.boundRange.z, 0});
        renderer->SetPropertyBlock(m_Props);
    }
}

void CustomAnimationStateMachine::Play(std::string_view stateName, float normalizedStartOffset,
                                       const AnimatorRenderers& renderers) {
    const int32_t state = GetState(stateName);
    if (state < 0) {
        return Engine::Log::Error(fmt::format("animation state {} not found!", stateName));
    }
    // SetState takes seconds, so the normalized offset is scaled by the target's clip, not the
    // current one: 0.25 of a 2 s clip is 0.5 s.
    SetState(state, normalizedStartOffset * m_States[state].animInfo.lengthInSeconds, renderers);
}

void CustomAnimationStateMachine::Play(int32_t stateHashName, float normalizedStartOffset,
                                       const AnimatorRenderers& renderers) {
    const int32_t state = GetState(stateHashName);
    if (state < 0) {
        return Engine::Log::Error(fmt::format("animation state {} not found!", stateHashName));
    }
    SetState(state, normalizedStartOffset * m_States[state].animInfo.lengthInSeconds, renderers);
}

// Unlike Play, the offset is already in seconds and passes through unscaled. An unknown name is
// logged and leaves the current and queued states as they are.
void CustomAnimationStateMachine::PlayInFixedTime(std::string_view stateName, float startOffsetSeconds,
                                                  const AnimatorRenderers& renderers) {
    const int32_t state = GetState(stateName);
    if (state < 0) {
        return Engine::Log::Error(fmt::format("animation state {} not found!", stateName));
    }
    SetState(state, startOffsetSeconds, renderers);
}

// Tests the transitions of the current state, even when another is queued, and asks for the target
// from its beginning. True means that a transition matched; the switch itself may still wait for
// the next Update.
bool CustomAnimationStateMachine::CheckTransition(const AnimatorRenderers& renderers) {
    const int32_t target = CheckStateTransition(m_States[m_Current]);
    if (target < 0) {
        return false;
    }
    SetState(target, 0, renderers);
    return true;
}

AnimationParameterInfo* CustomAnimationStateMachine::Find(std::string_view name) {
    const int32_t index = IndexOf(m_Parameters, name);
    return index < 0 ? nullptr : &m_Parameters[index];
}

// Looks up by the stored name hash, and like the lookup by name takes the first match.
AnimationParameterInfo* CustomAnimationStateMachine::Find(int32_t id) {
    const auto found = std::ranges::find(m_Parameters, id, &AnimationParameterInfo::nameHash);
    return found == m_Parameters.end() ? nullptr : &*found;
}

// The setters ignore a null parameter, a wrong type and an unchanged value. Only a real change
// tests the transitions, and the value is stored first so that the test sees it.
void CustomAnimationStateMachine::SetBool(AnimationParameterInfo* parameter, bool value,
                                          const AnimatorRenderers& renderers) {
    if (parameter && parameter->type == Bool && parameter->defaultBool != value) {
        parameter->defaultBool = value;
        CheckTransition(renderers);
    }
}

// A trigger that is already set is not tested again. It stays set until a transition that names it
// fires or ResetTrigger clears it.
void CustomAnimationStateMachine::SetTrigger(AnimationParameterInfo* parameter, const AnimatorRenderers& renderers) {
    if (parameter && parameter->type == Trigger && !parameter->defaultBool) {
        parameter->defaultBool = true;
        CheckTransition(renderers);
    }
}

void CustomAnimationStateMachine::SetFloat(AnimationParameterInfo* parameter, float value,
                                           const AnimatorRenderers& renderers) {
    // A value approximately equal to the stored one is not written, so GetFloat goes on returning
    // the earlier value.
    if (parameter && parameter->type == Float && !Engine::Math::Approximately(parameter->defaultFloat, value)) {
        parameter->defaultFloat = value;
        CheckTransition(renderers);
    }
}

void CustomAnimationStateMachine::SetInteger(AnimationParameterInfo* parameter, int32_t value,
                                             const AnimatorRenderers& renderers) {
    if (parameter && parameter->type == Int && parameter->defaultInt != value) {
        parameter->defaultInt = value;
        CheckTransition(renderers);
    }
}

void CustomAnimationStateMachine::SetBool(std::string_view name, bool value, const AnimatorRenderers& renderers) {
    SetBool(Find(name), value, renderers);
}
void CustomAnimationStateMachine::SetBool(int32_t id, bool value, const AnimatorRenderers& renderers) {
    SetBool(Find(id), value, renderers);
}
void CustomAnimationStateMachine::SetTrigger(std::string_view name, const AnimatorRenderers& renderers) {
    SetTrigger(Find(name), renderers);
}
void CustomAnimationStateMachine::SetTrigger(int32_t id, const AnimatorRenderers& renderers) {
    SetTrigger(Find(id), renderers);
}
void CustomAnimationStateMachine::SetFloat(std::string_view name, float value, const AnimatorRenderers& renderers) {
    SetFloat(Find(name), value, renderers);
}
void CustomAnimationStateMachine::SetFloat(int32_t id, float value, const AnimatorRenderers& renderers) {
    SetFloat(Find(id), value, renderers);
}
void CustomAnimationStateMachine::SetInteger(std::string_view name, int32_t value, const AnimatorRenderers& renderers) {
    SetInteger(Find(name), value, renderers);
}
void CustomAnimationStateMachine::SetInteger(int32_t id, int32_t value, const AnimatorRenderers& renderers) {
    SetInteger(Find(id), value, renderers);
}

// Clears the trigger without testing transitions, unlike the setters; other parameter types are
// left alone.
void CustomAnimationStateMachine::ResetTrigger(std::string_view name) {
    if (AnimationParameterInfo* parameter = Find(name); parameter && parameter->type == Trigger) {
        parameter->defaultBool = false;
    }
}
void CustomAnimationStateMachine::ResetTrigger(int32_t id) {
    if (AnimationParameterInfo* parameter = Find(id); parameter && parameter->type == Trigger) {
        parameter->defaultBool = false;
    }
}

// Answers for Bool parameters only: a trigger gives false even while it is set, as does an unknown
// name. The other getters likewise return zero on a wrong type or name.
bool CustomAnimationStateMachine::GetBool(std::string_view name) const {
    const AnimationParameterInfo* parameter = GetActiveParameter(name);
    return parameter && parameter->type == Bool && parameter->defaultBool;
}
bool CustomAnimationStateMachine::GetBool(int32_t id) const {
    const AnimationParameterInfo* parameter = GetActiveParameter(id);
    return parameter && parameter->type == Bool && parameter->defaultBool;
}
float CustomAnimationStateMachine::GetFloat(std::string_view name) const {
    const AnimationParameterInfo* parameter = GetActiveParameter(name);
    return parameter && parameter->type == Float ? parameter->defaultFloat : 0.0f;
}
float CustomAnimationStateMachine::GetFloat(int32_t id) const {
    const AnimationParameterInfo* parameter = GetActiveParameter(id);
    return parameter && parameter->type == Float ? parameter->defaultFloat : 0.0f;
}
int32_t CustomAnimationStateMachine::GetInteger(std::string_view name) const {
    const AnimationParameterInfo* parameter = GetActiveParameter(name);
    return parameter && parameter->type == Int ? parameter->defaultInt : 0;
}
int32_t CustomAnimationStateMachine::GetInteger(int32_t id) const {
    const AnimationParameterInfo* parameter = GetActiveParameter(id);
    return parameter && parameter->type == Int ? parameter->defaultInt : 0;
}

const AnimationParameterInfo* CustomAnimationStateMachine::GetActiveParameter(std::string_view name) const {
    const int32_t index = IndexOf(m_Parameters, name);
    return index < 0 ? nullptr : &m_Parameters[index];
}
const AnimationParameterInfo* CustomAnimationStateMachine::GetActiveParameter(int32_t id) const {
    const auto found = std::ranges::find(m_Parameters, id, &AnimationParameterInfo::nameHash);
    return found == m_Parameters.end() ? nullptr : &*found;
}
// The pointer leads into the machine's own list, so it shows live values and not the asset's
// defaults.
const AnimationParameterInfo* CustomAnimationStateMachine::GetParameter(int32_t index) const {
    return index < 0 || index >= static_cast<int32_t>(m_Parameters.size()) ? nullptr : &m_Parameters[index];
}

int32_t CustomAnimationStateMachine::GetState(std::string_view name) const {
    for (size_t i = 0; i < m_States.size(); ++i) {
        if (m_States[i].stateInfo.stateName == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}
// The id is the hash of the state's name, computed in the constructor with AnimatorNameHash.
int32_t CustomAnimationStateMachine::GetState(int32_t id) const {
    const auto found = std::ranges::find(m_States, id, &CustomAnimationState::id);
    return found == m_States.end() ? -1 : static_cast<int32_t>(found - m_States.begin());
}

// These are clip names, one for each state, so a clip used by two states appears twice. They are
// not the names that Play and IsPlayingAnimation take.
std::vector<std::string> CustomAnimationStateMachine::GetAnimationNames() const {
    std::vector<std::string> names;
    names.reserve(m_States.size());
    for (const CustomAnimationState& state : m_States) {
        names.push_back(state.animInfo.clipName);
    }
    return names;
}

// A queued state already counts as playing, so the answer is true right after Play, before the
// next Update; until then the state being left counts too.
bool CustomAnimationStateMachine::IsPlayingAnimation(std::string_view stateName) const {
    return currentState().stateInfo.stateName == stateName ||
           (m_Next >= 0 && m_States[m_Next].stateInfo.stateName == stateName);
}

// Replaces all three listeners together; passing an empty one turns off that kind.
void CustomAnimationStateMachine::RegisterAnimationEventCallback(StringEventCallback onString, IntEventCallback onInt,
                                                                 FloatEventCallback onFloat) {
    m_StringEventCallback = std::move(onString);
    m_IntEventCallback = std::move(onInt);
    m_FloatEventCallback = std::move(onFloat);
}

void CustomAnimationStateMachine::UnregisterAnimationEventCallback() {
    m_StringEventCallback = nullptr;
    m_IntEventCallback = nullptr;
    m_FloatEventCallback = nullptr;
}

} // namespace VertexAnimation
