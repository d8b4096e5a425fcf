#pragma once

#include "platform/engine/Ref.h"
#include "platform/render/Renderer.h"
#include "world/vertexanim/BakedAnimationData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace VertexAnimation {

/// Renderer slot i of a character; a slot whose tagged object has no mesh renderer stays empty.
using AnimatorRenderers = std::vector<Engine::Ref<Engine::MeshRenderer>>;
using StringEventCallback = std::function<void(const std::string& name, const std::string& argument)>;
using IntEventCallback = std::function<void(const std::string& name, int32_t argument)>;
using FloatEventCallback = std::function<void(const std::string& name, float argument)>;

/// An asset that the machine cannot play: it names what is missing.
class BrokenAnimationAsset : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The animator name hash: the id of a state or a parameter.
[[nodiscard]] int32_t AnimatorNameHash(std::string_view name);

class CustomAnimationStateMachine;

struct CustomAnimStateTransitionCondition {
    CustomAnimStateTransitionCondition(TransitionConditionMode mode, std::string parameter, float threshold);

    TransitionConditionMode mode;
    std::string parameter;
    /// For callers; the evaluation finds the parameter by name.
    int32_t parameterHash;
    float threshold;
    /// The live parameter it tests, found once when the machine is built.
    int32_t parameterIndex = -1;
};

/// States and transitions refer to one another by index into the machine's state array, so neither owns the other.
class CustomAnimStateTransition {
public:
    int32_t from = -1;
    /// -1 when no state has the target's name: it still matches, but switches nothing.
    int32_t to = -1;
    std::vector<CustomAnimStateTransitionCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 0;
    float transitionOffset = 0;
    /// In seconds.
    float transitionDuration = 0;

    /// True when every condition holds against the live parameters; it then consumes the triggers they test.
    [[nodiscard]] bool Match(float normalizedTime, std::vector<AnimationParameterInfo>& parameters) const;
    [[nodiscard]] bool MatchExitTimeOnly(float normalizedTime) const noexcept {
        return !hasExitTime || normalizedTime >= exitTime;
    }
};

class CustomAnimationState {
public:
    int32_t id = 0;
    AnimationStateInfo stateInfo;
    AnimationInfo animInfo;
    /// Entry i pairs with renderer slot i, by position, not by name.
    std::vector<MaterialInfo> materialInfos;
    std::vector<CustomAnimStateTransition> transitions;

    [[nodiscard]] float currentTime() const noexcept { return m_CurrentTime; }
    [[nodiscard]] int32_t currentFrame() const noexcept { return m_CurrentFrame; }
    [[nodiscard]] float timeStep() const noexcept { return m_TimeStep; }
    /// Time over clip length, clamped to 0 … 1.
    [[nodiscard]] float GetNormalizedCurrentTime() const noexcept;
    /// floor(time / step); a value beyond 32 bits, or not a number, lands outside every clip.
    [[nodiscard]] int32_t GetFrame(float time) const noexcept;
    void Reset(float startTime);
    void ResetAnimEventTriggerState();

private:
    friend class CustomAnimationStateMachine;

    float m_CurrentTime = 0;
    int32_t m_CurrentFrame = 0;
    float m_TimeStep = 0;
    /// One per event; set once the event has fired in this pass through the clip.
    std::vector<char> m_TriggeredEvents;
    int32_t m_SpeedParameter = -1;
};

/// Plays the states of one baked asset on the renderers of one character, cutting from state to state without
/// blending. The GPU advances the clip from the engine time; the machine writes each renderer's material values only
/// when the state changes, and keeps the clip time on the CPU for events, transitions and bones.
class CustomAnimationStateMachine {
public:
    /// Checks the asset whole first and throws BrokenAnimationAsset for what it cannot play. Writes the first state's
    /// material values to every renderer.
    CustomAnimationStateMachine(const BakedAnimationData& data, const AnimatorRenderers& renderers);
    CustomAnimationStateMachine(const CustomAnimationStateMachine&) = delete;
    CustomAnimationStateMachine& operator=(const CustomAnimationStateMachine&) = delete;

    /// One frame: applies a pending state, advances the current one, fires its events and takes a transition.
    void Update(const AnimatorRenderers& renderers);

    /// An unknown state logs an error and changes nothing.
    void Play(std::string_view stateName, float normalizedStartOffset, const AnimatorRenderers& renderers);
    void Play(int32_t stateHashName, float normalizedStartOffset, const AnimatorRenderers& renderers);
    void PlayInFixedTime(std::string_view stateName, float startOffsetSeconds, const AnimatorRenderers& renderers);
    void SetState(int32_t state, float startOffsetSeconds, const AnimatorRenderers& renderers);
    bool CheckTransition(const AnimatorRenderers& renderers);

    void SetBool(std::string_view name, bool value, const AnimatorRenderers& renderers);
    void SetBool(int32_t id, bool value, const AnimatorRenderers& renderers);
    void SetTrigger(std::string_view name, const AnimatorRenderers& renderers);
    void SetTrigger(int32_t id, const AnimatorRenderers& renderers);
    void SetFloat(std::string_view name, float value, const AnimatorRenderers& renderers);
    void SetFloat(int32_t id, float value, const AnimatorRenderers& renderers);
    void SetInteger(std::string_view name, int32_t value, const AnimatorRenderers& renderers);
    void SetInteger(int32_t id, int32_t value, const AnimatorRenderers& renderers);
    void ResetTrigger(std::string_view name);
    void ResetTrigger(int32_t id);
    [[nodiscard]] bool GetBool(std::string_view name) const;
    [[nodiscard]] bool GetBool(int32_t id) const;
    [[nodiscard]] float GetFloat(std::string_view name) const;
    [[nodiscard]] float GetFloat(int32_t id) const;
    [[nodiscard]] int32_t GetInteger(std::string_view name) const;
    [[nodiscard]] int32_t GetInteger(int32_t id) const;

    [[nodiscard]] const AnimationParameterInfo* GetActiveParameter(std::string_view name) const;
    [[nodiscard]] const AnimationParameterInfo* GetActiveParameter(int32_t id) const;
    [[nodiscard]] const AnimationParameterInfo* GetParameter(int32_t index) const;
    /// First match in asset order, or -1.
    [[nodiscard]] int32_t GetState(std::string_view name) const;
    [[nodiscard]] int32_t GetState(int32_t id) const;
    [[nodiscard]] bool HasState(int32_t id) const { return GetState(id) >= 0; }
    /// The clip name of each state, in state order.
    [[nodiscard]] std::vector<std::string> GetAnimationNames() const;
    [[nodiscard]] bool IsPlayingAnimation(std::string_view stateName) const;

    /// Replaces all three listeners; an empty one clears its slot.
    void RegisterAnimationEventCallback(StringEventCallback onString, IntEventCallback onInt,
                                        FloatEventCallback onFloat);
    void UnregisterAnimationEventCallback();

    [[nodiscard]] const CustomAnimationState& currentState() const { return m_States[m_Current]; }
    /// None while nothing is pending.
    [[nodiscard]] const CustomAnimationState* nextState() const { return m_Next < 0 ? nullptr : &m_States[m_Next]; }
    [[nodiscard]] const std::vector<AnimationParameterInfo>& parameters() const noexcept { return m_Parameters; }
    [[nodiscard]] float speed() const noexcept { return m_Speed; }
    void setSpeed(float speed) noexcept { m_Speed = speed; }

private:
    [[nodiscard]] AnimationParameterInfo* Find(std::string_view name);
    [[nodiscard]] AnimationParameterInfo* Find(int32_t id);
    void SetBool(AnimationParameterInfo* parameter, bool value, const AnimatorRenderers& renderers);
    void SetTrigger(AnimationParameterInfo* parameter, const AnimatorRenderers& renderers);
    void SetFloat(AnimationParameterInfo* parameter, float value, const AnimatorRenderers& renderers);
    void SetInteger(AnimationParameterInfo* parameter, int32_t value, const AnimatorRenderers& renderers);

    /// Advances the current state; answers the target of a transition taken, or -1.
    int32_t Advance(CustomAnimationState& state);
    void UpdateEvents(CustomAnimationState& state);
    void TriggerEventCallback(const AnimationEventInfo& event);
    [[nodiscard]] float GetStateSpeed(const CustomAnimationState& state) const;
    [[nodiscard]] int32_t CheckStateTransition(CustomAnimationState& state);
    [[nodiscard]] int32_t CheckFreeTransition(const CustomAnimationState& state) const;
    void SwitchToNextState(const AnimatorRenderers& renderers);
    void SetMaterialAnimationData(const AnimatorRenderers& renderers);

    std::vector<CustomAnimationState> m_States;
    std::vector<AnimationParameterInfo> m_Parameters;
    float m_Speed = 1.0f;
    int32_t m_Current = 0;
    int32_t m_Next = -1;
    float m_NextStateStartOffset = 0;
    /// Counts switches, so that an advance sees a listener switch the state under it.
    uint64_t m_Switches = 0;
    Engine::PropertyBlock m_Props;
    StringEventCallback m_StringEventCallback;
    IntEventCallback m_IntEventCallback;
    FloatEventCallback m_FloatEventCallback;
};

} // namespace VertexAnimation
