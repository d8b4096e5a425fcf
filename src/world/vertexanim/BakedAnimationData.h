#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/assets/Asset.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace VertexAnimation {

/// Material values of one renderer for one clip: where the clip lies in the baked animation texture and how to decode
/// its positions.
struct MaterialInfo {
    std::string meshRendererName;
    Engine::Vector3 boundMin{0, 0, 0};
    /// The extent of the baked positions per axis, not a corner.
    Engine::Vector3 boundRange{0, 0, 0};
    /// Texture coordinate of the clip's first frame along the frame axis.
    float sampleOffset = 0;
    /// From the first to the last frame, as a fraction of the texture.
    float endFrameRatio = 0;
};

struct AnimationInfo {
    std::string clipGuid;
    std::string clipName;
    float lengthInSeconds = 0;
    bool loop = false;
    /// Including the first and the last; one frame step is lengthInSeconds / (totalFrames - 1).
    int32_t totalFrames = 0;
    /// The clip's first entry in the three CPU-driven bone arrays.
    int32_t cpuDrivenAnimStartOffset = 0;
};

enum class TransitionConditionMode : int32_t { If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7 };

enum class AnimationParameterType : int32_t { Float = 1, Int = 3, Bool = 4, Trigger = 9 };

struct AnimationTransitionConditionInfo {
    int32_t mode = 0;
    std::string parameter;
    float threshold = 0;
};

struct AnimationTransitionInfo {
    std::string fromStateName;
    std::string toStateName;
    std::vector<AnimationTransitionConditionInfo> conditions;
    bool hasExitTime = false;
    bool fixedDuration = false;
    /// The source state's time over its clip length, not wrapped.
    float exitTime = 0;
    float transitionDuration = 0;
    float transitionOffset = 0;
};

struct AnimationSpeedInfo {
    float speed = 1.0f;
    std::string speedParameter;
    bool speedParameterActive = false;
};

struct AnimationEventInfo {
    std::string functionName;
    std::string stringParameter;
    float floatParameter = 0;
    int32_t intParameter = 0;
    /// Seconds from the clip's start.
    float time = 0;
};

struct AnimationStateInfo {
    std::string stateName;
    int32_t animationIndex = 0;
    std::vector<AnimationTransitionInfo> transitions;
    /// Absent and empty mean the same: no events.
    std::vector<AnimationEventInfo> events;
    /// Absent in a broken asset only.
    std::optional<AnimationSpeedInfo> speedInfo = AnimationSpeedInfo{};
};

/// One parameter with its default; the same record holds a live value in a player.
struct AnimationParameterInfo {
    std::string name;
    int32_t nameHash = 0;
    int32_t type = 0;
    float defaultFloat = 0;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

/// The baked animation of one character: material values per renderer and clip, the clips, the state machine, its
/// parameters and the poses of the bones that move on the CPU. Read in place by every player; never changed.
class BakedAnimationData final : public Engine::DataAsset {
public:
    static void RegisterType();

    std::string prefabName;
    /// Entry of bone b at frame f of clip c: c.cpuDrivenAnimStartOffset + f × bone count + b.
    std::vector<Engine::Vector3> cpuDrivenCustomBoneTranslations;
    std::vector<Engine::Quaternion> cpuDrivenCustomBoneRotations;
    std::vector<Engine::Vector3> cpuDrivenCustomBoneScalings;
    std::vector<std::string> cpuDrivenCustomBoneNames;
    std::vector<MaterialInfo> materialInfos;
    std::vector<AnimationInfo> animationInfo;
    /// The first is the initial state.
    std::vector<AnimationStateInfo> animationStateInfo;
    std::vector<AnimationParameterInfo> parameterInfo;

    /// The entries of clip k: for each renderer name, its k-th entry, in array order.
    [[nodiscard]] std::vector<const MaterialInfo*> MaterialInfosOfClip(int32_t clip) const;
    /// Why the state cannot advance its clip by a number, which would give the shader a time that is none: a speed,
    /// or the default of the parameter that scales it, that is not finite. Empty when it can.
    [[nodiscard]] std::string SpeedFault(const AnimationStateInfo& state) const;
};

/// Marks a child object whose mesh renderer the baked animator drives.
class RendererTag final : public Engine::Component {
public:
    static void RegisterType();
};

} // namespace VertexAnimation

/// Carried by baked objects; nothing reads it.
class RendererLayer final : public Engine::Component {
public:
    static void RegisterType();
};
