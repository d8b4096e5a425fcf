#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Curve.h"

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

/// Plays one of its named states at a time, on scaled time.
class Animator final : public Component {
public:
    static void RegisterType();

    std::vector<AnimationState> States;
    /// Played whenever the component is enabled.
    std::string DefaultState;
    float Speed = 1;

    /// From its beginning. An unknown name logs a warning and changes nothing.
    void Play(std::string_view state);
    /// From that fraction of its length.
    void Play(std::string_view state, float normalizedTime);
    /// From that many seconds into it.
    void PlayInFixedTime(std::string_view state, float seconds);
    /// The id of a state or parameter name: the same text always gives the same number, on every device.
    [[nodiscard]] static int32_t StringToHash(std::string_view name) noexcept;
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
    void Pose(const AnimationState& state);

    std::string m_Current;
    float m_Time = 0;
    bool m_Playing = false;
};

} // namespace Engine
