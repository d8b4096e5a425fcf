#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

/// Which clock an animator steps by.
enum class AnimatorUpdateMode : int32_t { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };
/// What an animator does while none of its renderers is seen.
enum class AnimatorCullingMode : int32_t { AlwaysAnimate = 0, CullUpdateTransforms = 1, CullCompletely = 2 };
enum class AnimatorRecorderMode : int32_t { Offline = 0, Playback = 1, Record = 2 };
/// The limbs that inverse kinematics places.
enum class AvatarIKGoal : int32_t { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };
/// The joints that bend toward an inverse-kinematics hint.
enum class AvatarIKHint : int32_t { LeftKnee = 0, RightKnee = 1, LeftElbow = 2, RightElbow = 3 };
/// The body part that target matching moves.
enum class AvatarTarget : int32_t { Root = 0, Body = 1, LeftFoot = 2, RightFoot = 3, LeftHand = 4, RightHand = 5 };
/// The bones of a humanoid skeleton, as far as game code names them.
enum class HumanBodyBones : int32_t {
    Hips = 0,
    LeftUpperLeg,
    RightUpperLeg,
    LeftLowerLeg,
    RightLowerLeg,
    LeftFoot,
    RightFoot,
    Spine,
    Chest,
    Neck,
    Head,
    LeftShoulder,
    RightShoulder,
    LeftUpperArm,
    RightUpperArm,
    LeftLowerArm,
    RightLowerArm,
    LeftHand,
    RightHand,
};

/// The state a layer plays, or a record of zeros.
struct AnimatorStateInfo {
    int32_t fullPathHash = 0;
    int32_t shortNameHash = 0;
    float normalizedTime = 0;
    /// In seconds.
    float length = 0;
    float speed = 0;
    float speedMultiplier = 0;
    int32_t tagHash = 0;
    bool loop = false;

    bool operator==(const AnimatorStateInfo&) const = default;
};

/// The transition a layer is in, or a record of zeros.
struct AnimatorTransitionInfo {
    int32_t fullPathHash = 0;
    int32_t nameHash = 0;
    int32_t userNameHash = 0;
    float normalizedTime = 0;
    float duration = 0;
    bool anyState = false;

    bool operator==(const AnimatorTransitionInfo&) const = default;
};

/// A clip that a layer plays, with the weight it is blended by.
struct AnimatorClipInfo {
    std::string clip;
    float weight = 0;
};

/// Which parts of a matched target's pose count: the position per axis and the rotation.
struct MatchTargetWeightMask {
    Vector3 positionXYZWeight{0, 0, 0};
    float rotationWeight = 0;
};

/// A humanoid or generic skeleton description.
class Avatar : public Object {};
/// The state machine asset an animator plays.
class RuntimeAnimatorController : public Object {};
/// Game code that runs on the states of a controller.
class StateMachineBehaviour : public Object {};

/// A graph of playables. A default one is not valid; Create makes a new empty one.
class PlayableGraph {
public:
    [[nodiscard]] static PlayableGraph Create() noexcept;
    [[nodiscard]] bool IsValid() const noexcept { return m_Id != 0; }
    bool operator==(const PlayableGraph&) const = default;

private:
    uint32_t m_Id = 0;
};

} // namespace Engine
