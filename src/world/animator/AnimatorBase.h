/*
 * Declares the abstract interface through which characters are animated: parameters, playback,
 * state queries and behaviours are pure virtual calls that a concrete animator answers. A few
 * conveniences are built here on top of those calls: the damped SetFloat forms and CrossFade
 * reduce to SetFloat and Play, and the typed behaviour templates filter what the untyped query
 * returns. The long tail of engine members comes from the lists in AnimatorMembers.h, expanded
 * here into more pure virtual functions. The one piece of state is the scene object handed to the
 * constructor.
 */
#pragma once

#include "platform/engine/Ref.h"
#include "platform/engine/SceneObject.h"
#include "world/animator/AnimatorMembers.h"
#include "world/animator/CustomAnimationStateMachine.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace VertexAnimation {

/// What game code drives a character with, whether its animation is baked or played by the engine's animator. It
/// mirrors the engine animator's members; an animator without a feature answers that feature's members neutrally.
class AnimatorBase {
public:
    explicit AnimatorBase(Engine::Ref<Engine::SceneObject> object) : m_Object(object) {}
    virtual ~AnimatorBase() = default;
    // Copies are barred, and with them moves, so an animator is passed by pointer or reference and
    // cannot be sliced to its base.
    AnimatorBase(const AnimatorBase&) = delete;
    AnimatorBase& operator=(const AnimatorBase&) = delete;

    [[nodiscard]] Engine::Ref<Engine::SceneObject> sceneObject() const noexcept { return m_Object; }

    virtual void OnEnable() = 0;
    virtual void OnDisable() = 0;
    virtual void OnDestroy() = 0;
    // All three callbacks are given in one call, one for each payload type, and removing them
    // takes no argument, so they cannot be dropped one by one.
    virtual void RegisterAnimationEventCallback(StringEventCallback onString, IntEventCallback onInt,
                                                FloatEventCallback onFloat) = 0;
    virtual void UnregisterAnimationEventCallback() = 0;

    // Parameters.
    [[nodiscard]] virtual std::vector<AnimationParameterInfo> parameters() const = 0;
    [[nodiscard]] virtual int32_t parameterCount() const = 0;
    /// None outside 0 … count − 1.
    [[nodiscard]] virtual std::optional<AnimationParameterInfo> GetParameter(int32_t index) const = 0;
    [[nodiscard]] virtual bool GetBool(std::string_view name) const = 0;
    [[nodiscard]] virtual bool GetBool(int32_t id) const = 0;
    virtual void SetBool(std::string_view name, bool value) = 0;
    virtual void SetBool(int32_t id, bool value) = 0;
    [[nodiscard]] virtual float GetFloat(std::string_view name) const = 0;
    [[nodiscard]] virtual float GetFloat(int32_t id) const = 0;
    virtual void SetFloat(std::string_view name, float value) = 0;
    virtual void SetFloat(int32_t id, float value) = 0;
    /// Damping is not modelled: the value is set at once.
    void SetFloat(std::string_view name, float value, float /*dampTime*/, float /*deltaTime*/) {
        // Goes to the virtual two-argument form. A subclass that overrides SetFloat hides these
        // four-argument ones for calls through its own type unless it adds a using declaration.
        SetFloat(name, value);
    }
    void SetFloat(int32_t id, float value, float /*dampTime*/, float /*deltaTime*/) { SetFloat(id, value); }
    [[nodiscard]] virtual int32_t GetInteger(std::string_view name) const = 0;
    [[nodiscard]] virtual int32_t GetInteger(int32_t id) const = 0;
    virtual void SetInteger(std::string_view name, int32_t value) = 0;
    virtual void SetInteger(int32_t id, int32_t value) = 0;
    virtual void SetTrigger(std::string_view name) = 0;
    virtual void SetTrigger(int32_t id) = 0;
    virtual void ResetTrigger(std::string_view name) = 0;
    virtual void ResetTrigger(int32_t id) = 0;

    // Playback.
    virtual void Play(std::string_view stateName, float normalizedStartOffset = 0) = 0;
    virtual void Play(int32_t stateNameHash, float normalizedStartOffset = 0) = 0;
    virtual void PlayInFixedTime(std::string_view stateName, float startOffsetSeconds = 0) = 0;
    /// Neither animator blends: a cross-fade is Play with the offset as normalized start.
    virtual void CrossFade(std::string_view stateName, float normalizedTimeOffset) {
        Play(stateName, normalizedTimeOffset);
    }
    virtual void CrossFade(int32_t stateNameHash, float normalizedTimeOffset) {
        // With an offset of 0.25 the state starts a quarter of the way through.
        Play(stateNameHash, normalizedTimeOffset);
    }
    [[nodiscard]] virtual float speed() const = 0;
    virtual void setSpeed(float speed) = 0;
    virtual void UpdateAnimator(float deltaTime) = 0;

    // State queries.
    [[nodiscard]] virtual bool HasState(int32_t layerIndex, int32_t stateId) const = 0;
    [[nodiscard]] virtual int32_t layerCount() const = 0;

    [[nodiscard]] virtual bool logWarnings() const = 0;
    virtual void setLogWarnings(bool value) = 0;
    [[nodiscard]] virtual bool isInitialized() const = 0;
    [[nodiscard]] virtual std::vector<Engine::Ref<Engine::StateMachineBehaviour>>
    GetBehaviours(const std::type_info& type) = 0;
    /// The first behaviour of type T on the playing states, or none.
    template <class T>
    [[nodiscard]] Engine::Ref<T> GetBehaviour() {
        const auto all = GetBehaviours<T>();
        return all.empty() ? Engine::Ref<T>() : all.front();
    }
    /// Every behaviour of type T on the playing states.
    template <class T>
    [[nodiscard]] std::vector<Engine::Ref<T>> GetBehaviours() {
        std::vector<Engine::Ref<T>> typed;
        // Picks the overload that takes a type_info: T cannot be deduced from an argument, so the
        // template does not call itself.
        for (const auto& behaviour : GetBehaviours(typeid(T))) {
            // The cast decides, whatever the query returned: a null or a behaviour of another type
            // gives a null Ref and is left out, while a class derived from T passes.
            if (auto cast = Engine::Ref<T>(dynamic_cast<T*>(behaviour.Get()))) {
                typed.push_back(cast);
            }
        }
        return typed;
    }

    // Each list pastes one pure virtual function per getter, setter or method, so a new row in
    // AnimatorMembers.h leaves a concrete animator abstract until it defines the member. The row
    // macros carry their own semicolons.
    KVN_ANIMATOR_LACKING_PROPERTIES(KVN_ANIMATOR_DECLARE_PROPERTY, KVN_ANIMATOR_DECLARE_READONLY)
    KVN_ANIMATOR_LACKING_METHODS(KVN_ANIMATOR_DECLARE_METHOD)
    KVN_ANIMATOR_ENGINE_PROPERTIES(KVN_ANIMATOR_DECLARE_PROPERTY, KVN_ANIMATOR_DECLARE_READONLY)
    KVN_ANIMATOR_ENGINE_METHODS(KVN_ANIMATOR_DECLARE_METHOD)

    /// One step per frame.
    virtual void Update() = 0;
    [[nodiscard]] virtual std::vector<std::string> GetAnimationNames() const = 0;
    [[nodiscard]] virtual bool IsPlayingAnimation(std::string_view stateName) const = 0;
    [[nodiscard]] virtual float GetCurrentNormalizedTime() const = 0;
    [[nodiscard]] virtual std::string GetCurrentStateName() const = 0;
    [[nodiscard]] virtual std::string GetNextStateName() const = 0;

protected:
    Engine::Ref<Engine::SceneObject> m_Object;
};

} // namespace VertexAnimation
