#pragma once

#include "platform/engine/Component.h"
#include "world/animator/AnimatorBase.h"

#include <memory>

namespace VertexAnimation {

/// Sits on a character's object and drives it through the animator its template chose: baked vertex animation, or
/// the engine's animator on the same object. Callers use the same members for both.
class AnimatorWrapper final : public Engine::Component {
public:
    static void RegisterType();

    /// Set on the template: baked vertex animation instead of the engine's animator.
    bool useCustomAnimator = false;

    /// Read when the object is created, so set it on the template or before.
    void SetAnimationData(Engine::Ref<BakedAnimationData> data) { m_AnimationData = data; }
    [[nodiscard]] Engine::Ref<BakedAnimationData> animationData() const noexcept { return m_AnimationData; }
    /// None before the object is first active.
    [[nodiscard]] AnimatorBase* animator() const noexcept { return m_Animator.get(); }

    /// Switches to the other kind of animator, not yet enabled; the same kind keeps the one in use. Asked for from
    /// inside the animator's own step (an event listener), the switch is made once that step is over.
    void InitInEditor(bool custom, Engine::Ref<Engine::SceneObject> object);
    /// Switches to the engine's animator, enabled; useCustomAnimator keeps its value. Deferred like InitInEditor.
    void InitInGame();

    void RegisterAnimationEventCallback(StringEventCallback onString, IntEventCallback onInt,
                                        FloatEventCallback onFloat);
    void UnregisterAnimationEventCallback();

    // The rest forward to the animator in use.
    [[nodiscard]] std::vector<AnimationParameterInfo> parameters() const { return m_Animator->parameters(); }
    [[nodiscard]] int32_t parameterCount() const { return m_Animator->parameterCount(); }
    [[nodiscard]] std::optional<AnimationParameterInfo> GetParameter(int32_t index) const {
        return m_Animator->GetParameter(index);
    }
    template <class Key>
    [[nodiscard]] bool GetBool(Key key) const {
        return m_Animator->GetBool(key);
    }
    template <class Key>
    void SetBool(Key key, bool value) {
        m_Animator->SetBool(key, value);
    }
    template <class Key>
    [[nodiscard]] float GetFloat(Key key) const {
        return m_Animator->GetFloat(key);
    }
    template <class Key>
    void SetFloat(Key key, float value) {
        m_Animator->SetFloat(key, value);
    }
    template <class Key>
    void SetFloat(Key key, float value, float dampTime, float deltaTime) {
        m_Animator->SetFloat(key, value, dampTime, deltaTime);
    }
    template <class Key>
    [[nodiscard]] int32_t GetInteger(Key key) const {
        return m_Animator->GetInteger(key);
    }
    template <class Key>
    void SetInteger(Key key, int32_t value) {
        m_Animator->SetInteger(key, value);
    }
    template <class Key>
    void SetTrigger(Key key) {
        m_Animator->SetTrigger(key);
    }
    template <class Key>
    void ResetTrigger(Key key) {
        m_Animator->ResetTrigger(key);
    }
    template <class Key>
    void Play(Key state, float normalizedStartOffset = 0) {
        m_Animator->Play(state, normalizedStartOffset);
    }
    void PlayInFixedTime(std::string_view state, float startOffsetSeconds = 0) {
        m_Animator->PlayInFixedTime(state, startOffsetSeconds);
    }
    template <class Key>
    void CrossFade(Key state, float normalizedTimeOffset) {
        m_Animator->CrossFade(state, normalizedTimeOffset);
    }
    [[nodiscard]] float speed() const { return m_Animator->speed(); }
    void setSpeed(float speed) { m_Animator->setSpeed(speed); }
    void UpdateAnimator(float deltaTime) { m_Animator->UpdateAnimator(deltaTime); }
    [[nodiscard]] bool HasState(int32_t layerIndex, int32_t stateId) const {
        return m_Animator->HasState(layerIndex, stateId);
    }
    [[nodiscard]] int32_t layerCount() const { return m_Animator->layerCount(); }
    [[nodiscard]] bool logWarnings() const { return m_Animator->logWarnings(); }
    void setLogWarnings(bool value) { m_Animator->setLogWarnings(value); }
    [[nodiscard]] bool isInitialized() const { return m_Animator->isInitialized(); }
    template <class T>
    [[nodiscard]] Engine::Ref<T> GetBehaviour() {
        return m_Animator->GetBehaviour<T>();
    }
    template <class T>
    [[nodiscard]] std::vector<Engine::Ref<T>> GetBehaviours() {
        return m_Animator->GetBehaviours<T>();
    }
    KVN_ANIMATOR_LACKING_PROPERTIES(KVN_ANIMATOR_FORWARD_PROPERTY, KVN_ANIMATOR_FORWARD_READONLY)
    KVN_ANIMATOR_LACKING_METHODS(KVN_ANIMATOR_FORWARD_METHOD)
    KVN_ANIMATOR_ENGINE_PROPERTIES(KVN_ANIMATOR_FORWARD_PROPERTY, KVN_ANIMATOR_FORWARD_READONLY)
    KVN_ANIMATOR_ENGINE_METHODS(KVN_ANIMATOR_FORWARD_METHOD)
    [[nodiscard]] std::vector<std::string> GetAnimationNames() const { return m_Animator->GetAnimationNames(); }
    [[nodiscard]] bool IsPlayingAnimation(std::string_view state) const {
        return m_Animator->IsPlayingAnimation(state);
    }
    [[nodiscard]] float GetCurrentNormalizedTime() const { return m_Animator->GetCurrentNormalizedTime(); }
    [[nodiscard]] std::string GetCurrentStateName() const { return m_Animator->GetCurrentStateName(); }
    [[nodiscard]] std::string GetNextStateName() const { return m_Animator->GetNextStateName(); }

private:
    [[nodiscard]] std::unique_ptr<AnimatorBase> Make(bool custom, Engine::Ref<Engine::SceneObject> object) const;

    // Enabling again rebuilds nothing: the animator is made and enabled once, when the object is created.
    void OnCreate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnUpdate() override;

    /// Puts the animator in place now, or after the step that is running.
    void Replace(std::unique_ptr<AnimatorBase> animator, bool enable);

    Engine::Ref<BakedAnimationData> m_AnimationData;
    std::unique_ptr<AnimatorBase> m_Animator;
    // The animator must outlive its own step: a listener that re-initialises the wrapper leaves the replacement here.
    bool m_Stepping = false;
    std::unique_ptr<AnimatorBase> m_Replacement;
    bool m_EnableReplacement = false;
};

} // namespace VertexAnimation
