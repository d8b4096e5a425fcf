#pragma once

#include "platform/engine/AnimatorTypes.h"
#include "platform/engine/Component.h"
#include "platform/engine/Curve.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// Moves one vector of the transform at Path, below the animator. An axis without keys is left alone.
struct AnimationTrack {
    enum class Target { Position, EulerAngles, Scale };

    std::string Path;
    Target Property = Target::Position;
    Curve X, Y, Z;
};

/// Sends a message to the animator's object when playback passes Time.
struct AnimationEvent {
    float Time = 0;
    std::string Function;
    std::string Argument;
};

struct AnimationState {
    std::string Name;
    /// In seconds.
    float Length = 1;
    bool Loop = false;
    std::vector<AnimationTrack> Tracks;
    std::vector<AnimationEvent> Events;
};

/// A value that game code sets on an animator by name, declared with its kind and its default. Kinds: 1 float,
/// 3 integer, 4 bool, 9 trigger (a bool that stays set until it is reset).
struct AnimatorParameter {
    static constexpr int32_t Float = 1, Int = 3, Bool = 4, Trigger = 9;

    std::string Name;
    int32_t Type = Float;
    float DefaultFloat = 0;
    int32_t DefaultInt = 0;
    bool DefaultBool = false;
};

/// Plays one of its named states at a time, on scaled time.
class Animator final : public Component {
public:
    static void RegisterType();

    std::vector<AnimationState> States;
    /// Played whenever the component is enabled.
    std::string DefaultState;
    float Speed = 1;
    /// As declared; the current values start from these defaults.
    std::vector<AnimatorParameter> Parameters;
    /// UnscaledTime steps by real time whatever the time scale; the others by scaled time.
    AnimatorUpdateMode UpdateMode = AnimatorUpdateMode::Normal;
    /// Off: states play without sending their events.
    bool FireEvents = true;
    /// On: enabling again continues the state that played instead of starting the default state.
    bool KeepAnimatorStateOnDisable = false;
    /// Off: an unknown state is ignored without a warning.
    bool LogWarnings = true;

    /// From its beginning. An unknown name logs a warning and changes nothing.
    void Play(std::string_view state);
    /// From that fraction of its length.
    void Play(std::string_view state, float normalizedTime);
    /// From that many seconds into it.
    void PlayInFixedTime(std::string_view state, float seconds);
    /// The id of a state or parameter name: the same text always gives the same number, on every device.
    [[nodiscard]] static int32_t StringToHash(std::string_view name) noexcept;
    // Current parameter values, by name or by the hash of the name. A parameter that is not declared, or is of
    // another kind, reads as 0 or false and is not set. A trigger reads through GetBool.
    [[nodiscard]] float GetFloat(std::string_view name) const {
        return Current(Find(name), AnimatorParameter::Float).DefaultFloat;
    }
    [[nodiscard]] float GetFloat(int32_t id) const { return Current(Find(id), AnimatorParameter::Float).DefaultFloat; }
    [[nodiscard]] int32_t GetInteger(std::string_view name) const {
        return Current(Find(name), AnimatorParameter::Int).DefaultInt;
    }
    [[nodiscard]] int32_t GetInteger(int32_t id) const { return Current(Find(id), AnimatorParameter::Int).DefaultInt; }
    [[nodiscard]] bool GetBool(std::string_view name) const { return ReadBool(Find(name)); }
    [[nodiscard]] bool GetBool(int32_t id) const { return ReadBool(Find(id)); }
    void SetFloat(std::string_view name, float value) { Set(Find(name), AnimatorParameter::Float, value, 0, false); }
    void SetFloat(int32_t id, float value) { Set(Find(id), AnimatorParameter::Float, value, 0, false); }
    void SetInteger(std::string_view name, int32_t value) { Set(Find(name), AnimatorParameter::Int, 0, value, false); }
    void SetInteger(int32_t id, int32_t value) { Set(Find(id), AnimatorParameter::Int, 0, value, false); }
    void SetBool(std::string_view name, bool value) { Set(Find(name), AnimatorParameter::Bool, 0, 0, value); }
    void SetBool(int32_t id, bool value) { Set(Find(id), AnimatorParameter::Bool, 0, 0, value); }
    void SetTrigger(std::string_view name) { Set(Find(name), AnimatorParameter::Trigger, 0, 0, true); }
    void SetTrigger(int32_t id) { Set(Find(id), AnimatorParameter::Trigger, 0, 0, true); }
    void ResetTrigger(std::string_view name) { Set(Find(name), AnimatorParameter::Trigger, 0, 0, false); }
    void ResetTrigger(int32_t id) { Set(Find(id), AnimatorParameter::Trigger, 0, 0, false); }

    /// Steps the current state by `deltaTime` seconds at once, as a frame would.
    void Update(float deltaTime);
    /// Starts over: the default state from its beginning, or nothing playing when there is none.
    void Rebind();
    /// The state that plays, or a record of zeros before the first Play.
    [[nodiscard]] AnimatorStateInfo CurrentStateInfo() const;

    /// The played time over the state's length; 0 before the first Play.
    [[nodiscard]] float NormalizedTime() const noexcept;
    /// Empty before the first Play.
    [[nodiscard]] const std::string& CurrentState() const noexcept { return m_Current; }
    /// False once a state that does not loop has reached its end.
    [[nodiscard]] bool IsPlaying() const noexcept { return m_Playing; }

private:
    void OnEnable() override;
    void OnUpdate() override;
    [[nodiscard]] const AnimationState* FindState(std::string_view name) const;
    [[nodiscard]] const AnimatorParameter* Find(std::string_view name) const;
    [[nodiscard]] const AnimatorParameter* Find(int32_t id) const;
    /// The current value of a declared parameter of that kind; all zero otherwise.
    [[nodiscard]] AnimatorParameter Current(const AnimatorParameter* declared, int32_t type) const;
    [[nodiscard]] bool ReadBool(const AnimatorParameter* declared) const;
    void Set(const AnimatorParameter* declared, int32_t type, float f, int32_t i, bool b);
    void Pose(const AnimationState& state);

    std::string m_Current;
    // The parameters that have been set, by name; the others hold their declared defaults.
    std::map<std::string, AnimatorParameter, std::less<>> m_Values;
    float m_Time = 0;
    bool m_Playing = false;
};

} // namespace Engine
