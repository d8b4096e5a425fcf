#pragma once

#include "platform/engine/Animator.h"
#include "world/animator/AnimatorBase.h"

namespace VertexAnimation {

/// Hands a character to the engine's own animator on the same object. Without one, it answers neutral values and its
/// commands do nothing.
class EngineAnimator final : public AnimatorBase {
public:
    explicit EngineAnimator(Engine::Ref<Engine::SceneObject> object);

    // The engine animator steps itself and keeps its events to itself.
    void OnEnable() override {}
    void OnDisable() override {}
    void OnDestroy() override {}
    void Update() override {}
    void RegisterAnimationEventCallback(StringEventCallback, IntEventCallback, FloatEventCallback) override {}
    void UnregisterAnimationEventCallback() override {}

    /// The declared parameters as the controller had them when this was made.
    [[nodiscard]] std::vector<AnimationParameterInfo> parameters() const override { return m_Parameters; }
    [[nodiscard]] int32_t parameterCount() const override { return static_cast<int32_t>(m_Parameters.size()); }
    [[nodiscard]] std::optional<AnimationParameterInfo> GetParameter(int32_t index) const override;
    // The engine's animator here has no parameters of its own: they read as false or 0, and setting one does nothing.
    [[nodiscard]] bool GetBool(std::string_view) const override { return false; }
    [[nodiscard]] bool GetBool(int32_t) const override { return false; }
    void SetBool(std::string_view, bool) override {}
    void SetBool(int32_t, bool) override {}
    [[nodiscard]] float GetFloat(std::string_view) const override { return 0; }
    [[nodiscard]] float GetFloat(int32_t) const override { return 0; }
    void SetFloat(std::string_view, float) override {}
    void SetFloat(int32_t, float) override {}
    [[nodiscard]] int32_t GetInteger(std::string_view) const override { return 0; }
    [[nodiscard]] int32_t GetInteger(int32_t) const override { return 0; }
    void SetInteger(std::string_view, int32_t) override {}
    void SetInteger(int32_t, int32_t) override {}
    void SetTrigger(std::string_view) override {}
    void SetTrigger(int32_t) override {}
    void ResetTrigger(std::string_view) override {}
    void ResetTrigger(int32_t) override {}

    void Play(std::string_view stateName, float normalizedStartOffset = 0) override;
    void Play(int32_t stateNameHash, float normalizedStartOffset = 0) override;
    void PlayInFixedTime(std::string_view stateName, float startOffsetSeconds = 0) override;
    void CrossFade(std::string_view stateName, float normalizedTimeOffset) override {
        Play(stateName, normalizedTimeOffset);
    }
    void CrossFade(int32_t stateNameHash, float normalizedTimeOffset) override {
        Play(stateNameHash, normalizedTimeOffset);
    }
    [[nodiscard]] float speed() const override;
    void setSpeed(float speed) override;
    void UpdateAnimator(float) override {}

    [[nodiscard]] bool HasState(int32_t layerIndex, int32_t stateId) const override;
    [[nodiscard]] int32_t layerCount() const override { return m_Animator ? 1 : 0; }

    [[nodiscard]] std::vector<std::string> GetAnimationNames() const override;
    [[nodiscard]] bool IsPlayingAnimation(std::string_view stateName) const override;
    [[nodiscard]] float GetCurrentNormalizedTime() const override;
    /// Not tracked by the engine's animator: logs an error and answers "".
    [[nodiscard]] std::string GetCurrentStateName() const override;
    [[nodiscard]] std::string GetNextStateName() const override;

private:
    [[nodiscard]] const Engine::AnimationState* StateOf(int32_t hash) const;

    std::vector<AnimationParameterInfo> m_Parameters;
    Engine::Ref<Engine::Animator> m_Animator;
};

} // namespace VertexAnimation
