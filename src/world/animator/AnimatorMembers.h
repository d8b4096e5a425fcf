/*
 * Holds tables of animator members as macros that take other macros: whoever expands a list names
 * what each row turns into, and the list applies it row by row. The helpers at the end offer three
 * such forms: pure virtual declarations, override declarations and inline functions that pass the
 * call to m_Animator. Rows follow each other without a separator, so a row macro must bring its
 * own semicolons or braces. Types are spelled from the global namespace, since the text lands
 * inside whichever namespace expands it. A row is not checked here; a mistake in it shows where a
 * class expands the list.
 */
#pragma once

// The members of the engine animator that the character animators mirror without playing them through their own
// machine, one line each, so that the interface, both animators and the wrapper list them once.
//
//   PROPERTY(type, getter, setter, neutral)        read and written
//   READONLY(type, getter, neutral)                read only
//   METHOD(result, name, (parameters), (arguments), neutral, log)
//
// `neutral` is the answer of an animator that lacks the feature; a setter or void method then changes nothing. `log`
// is the error line that the baked animator writes for a method.

#include "platform/engine/AnimatorTypes.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"

#include <vector>

// As a macro, each use in a row is an expression of its own that builds a new vector. The commas
// are inside parentheses, which keeps the whole call one macro argument; a brace list such as {0,
// 0, 0} would be split into three.
#define KVN_ANIMATOR_ZERO ::Engine::Vector3(0, 0, 0)
// The argument that is not zero comes first, so this is the rotation that changes nothing only as
// long as the constructor takes the scalar part before x, y and z. An all-zero quaternion would
// not do as a neutral value, as it is no rotation at all.
#define KVN_ANIMATOR_IDENTITY ::Engine::Quaternion(1, 0, 0, 0)

// Neither animator has these: no root motion, no humanoid body, no inverse kinematics, no target matching, no
// recording, no culling (both animate whether seen or not).
#define KVN_ANIMATOR_LACKING_PROPERTIES(PROPERTY, READONLY)                                                            \
    PROPERTY(bool, stabilizeFeet, setStabilizeFeet, false)                                                             \
    PROPERTY(::Engine::Quaternion, bodyRotation, setBodyRotation, KVN_ANIMATOR_IDENTITY)                               \
    PROPERTY(::Engine::Vector3, bodyPosition, setBodyPosition, KVN_ANIMATOR_ZERO)                                      \
    PROPERTY(::Engine::Quaternion, rootRotation, setRootRotation, KVN_ANIMATOR_IDENTITY)                               \
    PROPERTY(::Engine::Vector3, rootPosition, setRootPosition, KVN_ANIMATOR_ZERO)                                      \
    PROPERTY(bool, applyRootMotion, setApplyRootMotion, false)                                                         \
    READONLY(bool, isHuman, false)                                                                                     \
    READONLY(bool, hasRootMotion, false)                                                                               \
    READONLY(float, humanScale, 1.0f)                                                                                  \
    READONLY(::Engine::Vector3, deltaPosition, KVN_ANIMATOR_ZERO)                                                      \
    READONLY(::Engine::Quaternion, deltaRotation, KVN_ANIMATOR_IDENTITY)                                               \
    READONLY(::Engine::Vector3, velocity, KVN_ANIMATOR_ZERO)                                                           \
    READONLY(::Engine::Vector3, angularVelocity, KVN_ANIMATOR_ZERO)                                                    \
    READONLY(float, gravityWeight, 0.0f)                                                                               \
    PROPERTY(float, playbackTime, setPlaybackTime, 0.0f)                                                               \
    PROPERTY(float, recorderStartTime, setRecorderStartTime, 0.0f)                                                     \
    PROPERTY(float, recorderStopTime, setRecorderStopTime, 0.0f)                                                       \
    READONLY(::Engine::AnimatorRecorderMode, recorderMode, ::Engine::AnimatorRecorderMode::Offline)                    \
    PROPERTY(::Engine::Ref<::Engine::RuntimeAnimatorController>, runtimeAnimatorController,                            \
             setRuntimeAnimatorController, {})                                                                         \
    READONLY(bool, hasBoundPlayables, false)                                                                           \
    PROPERTY(::Engine::Ref<::Engine::Avatar>, avatar, setAvatar, {})                                                   \
    READONLY(::Engine::PlayableGraph, playableGraph, ::Engine::PlayableGraph::Create())                                \
    PROPERTY(bool, layersAffectMassCenter, setLayersAffectMassCenter, false)                                           \
    READONLY(float, leftFeetBottomHeight, 0.0f)                                                                        \
    READONLY(float, rightFeetBottomHeight, 0.0f)                                                                       \
    READONLY(bool, hasTransformHierarchy, false)                                                                       \
    READONLY(bool, isOptimizable, false)                                                                               \
    READONLY(float, pivotWeight, 1.0f)                                                                                 \
    READONLY(::Engine::Vector3, pivotPosition, KVN_ANIMATOR_ZERO)                                                      \
    READONLY(::Engine::Vector3, targetPosition, KVN_ANIMATOR_ZERO)                                                     \
    READONLY(::Engine::Quaternion, targetRotation, KVN_ANIMATOR_IDENTITY)                                              \
    READONLY(bool, isMatchingTarget, false)                                                                            \
    PROPERTY(float, feetPivotActive, setFeetPivotActive, 0.0f)                                                         \
    PROPERTY(::Engine::AnimatorCullingMode, cullingMode, setCullingMode, ::Engine::AnimatorCullingMode::AlwaysAnimate)

// Parameters and arguments are each wrapped in parentheses, so that their commas do not split the
// row; the row macro strips them again with KVN_ANIMATOR_UNPAREN. Both must name the same things
// in the same order: (hint, weight) is what a forwarder passes on for (::Engine::AvatarIKHint
// hint, float weight). Each overload needs a row of its own, as SetLookAtWeight shows with five,
// from one weight to five. The neutral answer of a void method is void(), because returning that
// expression is valid in a void function and one macro can then serve both sorts of row.
#define KVN_ANIMATOR_LACKING_METHODS(METHOD)                                                                           \
    METHOD(void, ApplyBuiltinRootMotion, (), (), void(), "Not implemented")                                            \
    METHOD(std::vector<::Engine::Ref<::Engine::StateMachineBehaviour>>, GetBehaviours,                                 \
           (int32_t fullPathHash, int32_t layerIndex), (fullPathHash, layerIndex), {}, "not implemented")              \
    METHOD(::Engine::Ref<::Engine::Transform>, GetBoneTransform, (::Engine::HumanBodyBones bone), (bone), {},          \
           "not implemented")                                                                                          \
    METHOD(::Engine::Vector3, GetIKHintPosition, (::Engine::AvatarIKHint hint), (hint), KVN_ANIMATOR_ZERO,             \
           "not implemented")                                                                                          \
    METHOD(float, GetIKHintPositionWeight, (::Engine::AvatarIKHint hint), (hint), 0.0f, "not implemented")             \
    METHOD(::Engine::Vector3, GetIKPosition, (::Engine::AvatarIKGoal goal), (goal), KVN_ANIMATOR_ZERO,                 \
           "not implemented")                                                                                          \
    METHOD(float, GetIKPositionWeight, (::Engine::AvatarIKGoal goal), (goal), 0.0f, "not implemented")                 \
    METHOD(::Engine::Quaternion, GetIKRotation, (::Engine::AvatarIKGoal goal), (goal), KVN_ANIMATOR_IDENTITY,          \
           "not implemented")                                                                                          \
    METHOD(float, GetIKRotationWeight, (::Engine::AvatarIKGoal goal), (goal), 0.0f, "not implemented")                 \
    METHOD(void, InterruptMatchTarget, (), (), void(), "not implemented")                                              \
    METHOD(void, InterruptMatchTarget, (bool completeMatch), (completeMatch), void(), "not implemented")               \
    METHOD(bool, IsParameterControlledByCurve, (std::string_view name), (name), false, "not implemented")              \
    METHOD(bool, IsParameterControlledByCurve, (int32_t id), (id), false, "not implemented")                           \
    METHOD(void, MatchTarget,                                                                                          \
           (::Engine::Vector3 matchPosition, ::Engine::Quaternion matchRotation, ::Engine::AvatarTarget target,        \
            ::Engine::MatchTargetWeightMask weightMask, float startNormalizedTime),                                    \
           (matchPosition, matchRotation, target, weightMask, startNormalizedTime), void(), "not implemented")         \
    METHOD(void, MatchTarget,                                                                                          \
           (::Engine::Vector3 matchPosition, ::Engine::Quaternion matchRotation, ::Engine::AvatarTarget target,        \
            ::Engine::MatchTargetWeightMask weightMask, float startNormalizedTime, float targetNormalizedTime),        \
           (matchPosition, matchRotation, target, weightMask, startNormalizedTime, targetNormalizedTime), void(),      \
           "not implemented")                                                                                          \
    METHOD(void, SetBoneLocalRotation, (::Engine::HumanBodyBones bone, ::Engine::Quaternion rotation),                 \
           (bone, rotation), void(), "not implemented")                                                                \
    METHOD(void, SetIKHintPosition, (::Engine::AvatarIKHint hint, ::Engine::Vector3 position), (hint, position),       \
           void(), "not implemented")                                                                                  \
    METHOD(void, SetIKHintPositionWeight, (::Engine::AvatarIKHint hint, float weight), (hint, weight), void(),         \
           "not implemented")                                                                                          \
    METHOD(void, SetIKPosition, (::Engine::AvatarIKGoal goal, ::Engine::Vector3 position), (goal, position), void(),   \
           "not implemented")                                                                                          \
    METHOD(void, SetIKPositionWeight, (::Engine::AvatarIKGoal goal, float weight), (goal, weight), void(),             \
           "not implemented")                                                                                          \
    METHOD(void, SetIKRotation, (::Engine::AvatarIKGoal goal, ::Engine::Quaternion rotation), (goal, rotation),        \
           void(), "not implemented")                                                                                  \
    METHOD(void, SetIKRotationWeight, (::Engine::AvatarIKGoal goal, float weight), (goal, weight), void(),             \
           "not implemented")                                                                                          \
    METHOD(void, SetLookAtPosition, (::Engine::Vector3 position), (position), void(), "not implemented")               \
    METHOD(void, SetLookAtWeight, (float weight), (weight), void(), "not implemented")                                 \
    METHOD(void, SetLookAtWeight, (float weight, float bodyWeight), (weight, bodyWeight), void(), "not implemented")   \
    METHOD(void, SetLookAtWeight, (float weight, float bodyWeight, float headWeight),                                  \
           (weight, bodyWeight, headWeight), void(), "not implemented")                                                \
    METHOD(void, SetLookAtWeight, (float weight, float bodyWeight, float headWeight, float eyesWeight),                \
           (weight, bodyWeight, headWeight, eyesWeight), void(), "not implemented")                                    \
    METHOD(void, SetLookAtWeight,                                                                                      \
           (float weight, float bodyWeight, float headWeight, float eyesWeight, float clampWeight),                    \
           (weight, bodyWeight, headWeight, eyesWeight, clampWeight), void(), "not implemented")                       \
    METHOD(void, SetTarget, (::Engine::AvatarTarget target, float targetNormalizedTime),                               \
           (target, targetNormalizedTime), void(), "not implemented")                                                  \
    METHOD(void, StartPlayback, (), (), void(), "not implemented")                                                     \
    METHOD(void, StartRecording, (int32_t frameCount), (frameCount), void(), "not implemented")                        \
    METHOD(void, StopPlayback, (), (), void(), "not implemented")                                                      \
    METHOD(void, StopRecording, (), (), void(), "not implemented")

// The engine animator has these (one base layer, the state it plays, its clock and switches); the baked animator
// answers them neutrally with an error line.
#define KVN_ANIMATOR_ENGINE_PROPERTIES(PROPERTY, READONLY)                                                             \
    PROPERTY(::Engine::AnimatorUpdateMode, updateMode, setUpdateMode, ::Engine::AnimatorUpdateMode::Normal)            \
    PROPERTY(bool, fireEvents, setFireEvents, false)                                                                   \
    PROPERTY(bool, keepAnimatorStateOnDisable, setKeepAnimatorStateOnDisable, false)

// Clip queries come in two forms: one returns a new vector, the other fills the vector that the
// caller passes by reference. The neutral {} gives an empty vector or string, but it is not an
// expression, so a row macro can return it and not use it as an operand. Keeping these rows apart
// from the lacking ones lets a class expand the two lists with different macros; moving a row
// between them changes no declaration in AnimatorBase but does matter to such a class.
#define KVN_ANIMATOR_ENGINE_METHODS(METHOD)                                                                            \
    METHOD(void, Rebind, (), (), void(), "not implemented")                                                            \
    METHOD(void, WriteDefaultValues, (), (), void(), "not implemented")                                                \
    METHOD(::Engine::AnimatorStateInfo, GetCurrentAnimatorStateInfo, (int32_t layerIndex), (layerIndex), {},           \
           "not implemented")                                                                                          \
    METHOD(::Engine::AnimatorStateInfo, GetNextAnimatorStateInfo, (int32_t layerIndex), (layerIndex), {},              \
           "not implemented")                                                                                          \
    METHOD(::Engine::AnimatorTransitionInfo, GetAnimatorTransitionInfo, (int32_t layerIndex), (layerIndex), {},        \
           "not implemented")                                                                                          \
    METHOD(std::vector<::Engine::AnimatorClipInfo>, GetCurrentAnimatorClipInfo, (int32_t layerIndex), (layerIndex),    \
           {}, "not implemented")                                                                                      \
    METHOD(void, GetCurrentAnimatorClipInfo, (int32_t layerIndex, std::vector<::Engine::AnimatorClipInfo>& clips),     \
           (layerIndex, clips), void(), "not implemented")                                                             \
    METHOD(int32_t, GetCurrentAnimatorClipInfoCount, (int32_t layerIndex), (layerIndex), 0, "not implemented")         \
    METHOD(std::vector<::Engine::AnimatorClipInfo>, GetNextAnimatorClipInfo, (int32_t layerIndex), (layerIndex), {},   \
           "not implemented")                                                                                          \
    METHOD(void, GetNextAnimatorClipInfo, (int32_t layerIndex, std::vector<::Engine::AnimatorClipInfo>& clips),        \
           (layerIndex, clips), void(), "not implemented")                                                             \
    METHOD(int32_t, GetNextAnimatorClipInfoCount, (int32_t layerIndex), (layerIndex), 0, "not implemented")            \
    METHOD(int32_t, GetLayerIndex, (std::string_view layerName), (layerName), 0, "not implemented")                    \
    METHOD(std::string, GetLayerName, (int32_t layerIndex), (layerIndex), {}, "not implemented")                       \
    METHOD(float, GetLayerWeight, (int32_t layerIndex), (layerIndex), 0.0f, "not implemented")                         \
    METHOD(void, SetLayerWeight, (int32_t layerIndex, float weight), (layerIndex, weight), void(), "not implemented")

// Helpers that spell the table's lines as declarations and forwarding definitions.
#define KVN_ANIMATOR_UNPAREN(...) __VA_ARGS__

namespace VertexAnimation::Detail {
/// Takes the arguments that a neutral answer has no use for.
template <class... Ts>
constexpr void Ignore(const Ts&...) noexcept {}
} // namespace VertexAnimation::Detail
// Turns a row into a const getter and a setter. PROPERTY(bool, fireEvents, setFireEvents, false)
// becomes virtual bool fireEvents() const = 0 and virtual void setFireEvents(bool value) = 0. The
// neutral value is not used, but the parameter has to stay, as the lists pass four arguments to a
// PROPERTY row. The type is pasted as written, so one with a comma outside parentheses, such as
// std::map<int, int>, would need an alias first.
#define KVN_ANIMATOR_DECLARE_PROPERTY(type, getter, setter, neutral)                                                   \
    [[nodiscard]] virtual type getter() const = 0;                                                                     \
    virtual void setter(type value) = 0;
// The getter half of a property alone. It takes three arguments where the form above takes four,
// so a list must be given its two macros in the order PROPERTY, READONLY; swapped, the counts no
// longer match and the expansion fails to compile.
#define KVN_ANIMATOR_DECLARE_READONLY(type, getter, neutral) [[nodiscard]] virtual type getter() const = 0;
// UNPAREN followed by the parenthesised parameters becomes a macro call when the text is scanned
// again, and leaves the bare parameters. The row for GetLayerWeight gives virtual float
// GetLayerWeight(int32_t layerIndex) = 0, and a row with () gives an empty list. There is no
// [[nodiscard]], since the same form also spells methods that return void. The arguments, the
// neutral answer and the log text are dropped here.
#define KVN_ANIMATOR_DECLARE_METHOD(result, name, parameters, arguments, neutral, log)                                 \
    virtual result name(KVN_ANIMATOR_UNPAREN parameters) = 0;

// Declares only; the class that expands this must define each getter and setter elsewhere, or
// linking fails. The override keyword makes the compiler compare the row with the base class, so a
// type that differs on one side is an error and not a second, unrelated function. [[nodiscard]] is
// written again because an override does not inherit it.
#define KVN_ANIMATOR_OVERRIDE_PROPERTY(type, getter, setter, neutral)                                                  \
    [[nodiscard]] type getter() const override;                                                                        \
    void setter(type value) override;
// For members without a setter in the base. Changing a row from READONLY to PROPERTY adds a setter
// to the base as well, so a class that declares its members through these forms then needs one
// more definition.
#define KVN_ANIMATOR_OVERRIDE_READONLY(type, getter, neutral) [[nodiscard]] type getter() const override;
// Overloads are told apart by their parameters alone: the two InterruptMatchTarget rows become one
// function without parameters and one that takes a bool, and both need a definition. Names
// declared here also hide base members of the same name that the class does not redeclare, such as
// the GetBehaviours templates of AnimatorBase, in calls through the class's own type.
#define KVN_ANIMATOR_OVERRIDE_METHOD(result, name, parameters, arguments, neutral, log)                                \
    result name(KVN_ANIMATOR_UNPAREN parameters) override;

// Defines both members inline on top of m_Animator, which the expanding class has to provide under
// just that name and must point at an animator before the first access. They carry neither virtual
// nor override, so the class need not derive from AnimatorBase. The setter takes its value by copy
// and moves it on, which spares a second copy for types that can be moved and is a plain copy for
// bool or float.
#define KVN_ANIMATOR_FORWARD_PROPERTY(type, getter, setter, neutral)                                                   \
    [[nodiscard]] type getter() const {                                                                                \
        return m_Animator->getter();                                                                                   \
    }                                                                                                                  \
    void setter(type value) {                                                                                          \
        m_Animator->setter(std::move(value));                                                                          \
    }
// Returns by value, as no row names a reference type, so the caller gets an object of its own. The
// row for isOptimizable, for example, becomes a const function that returns
// m_Animator->isOptimizable(). The neutral value is not consulted: the animator behind gives the
// answer, even for a feature it lacks.
#define KVN_ANIMATOR_FORWARD_READONLY(type, getter, neutral)                                                           \
    [[nodiscard]] type getter() const {                                                                                \
        return m_Animator->getter();                                                                                   \
    }
// Unwraps both lists, the parameters for the signature and the arguments for the call. The row for
// SetLayerWeight becomes void SetLayerWeight(int32_t layerIndex, float weight) with the body
// return m_Animator->SetLayerWeight(layerIndex, weight); returning a void call is valid in a void
// function. A reference parameter such as clips reaches the animator as the caller's own vector.
// Take care with the argument list of an overloaded method: if it misses a name, the call may
// still compile and reach the shorter overload, as (weight) would in the two-weight row of
// SetLookAtWeight.
#define KVN_ANIMATOR_FORWARD_METHOD(result, name, parameters, arguments, neutral, log)                                 \
    result name(KVN_ANIMATOR_UNPAREN parameters) {                                                                     \
        return m_Animator->name(KVN_ANIMATOR_UNPAREN arguments);                                                       \
    }
