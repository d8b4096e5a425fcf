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
    /// The engine animator's own count.
    [[nodiscard]] int32_t parameterCount() const override {
        return m_Animator ? static_cast<int32_t>(m_Animator->Parameters.size()) : 0;
    }
    [[nodiscard]] std::optional<AnimationParameterInfo> GetParameter(int32_t index) const override;
    // The current values live in the engine's animator; without one they read as false or 0 and setting does nothing.
    [[nodiscard]] bool GetBool(std::string_view name) const override { return m_Animator && m_Animator->GetBool(name); }
    [[nodiscard]] bool GetBool(int32_t id) const override { return m_Animator && m_Animator->GetBool(id); }
    void SetBool(std::string_view name, bool value) override {
        Do([&](auto& a) { a.SetBool(name, value); });
    }
    void SetBool(int32_t id, bool value) override {
        Do([&](auto& a) { a.SetBool(id, value); });
    }
    [[nodiscard]] float GetFloat(std::string_view name) const override {
        return m_Animator ? m_Animator->GetFloat(name) : 0;
    }
    [[nodiscard]] float GetFloat(int32_t id) const override { return m_Animator ? m_Animator->GetFloat(id) : 0; }
    void SetFloat(std::string_view name, float value) override {
        Do([&](auto& a) { a.SetFloat(name, value); });
    }
    void SetFloat(int32_t id, float value) override {
        Do([&](auto& a) { a.SetFloat(id, value); });
    }
    [[nodiscard]] int32_t GetInteger(std::string_view name) const override {
        return m_Animator ? m_Animator->GetInteger(name) : 0;
    }
    [[nodiscard]] int32_t GetInteger(int32_t id) const override { return m_Animator ? m_Animator->GetInteger(id) : 0; }
    void SetInteger(std::string_view name, int32_t value) override {
        Do([&](auto& a) { a.SetInteger(name, value); });
    }
    void SetInteger(int32_t id, int32_t value) override {
        Do([&](auto& a) { a.SetInteger(id, value); });
    }
    void SetTrigger(std::string_view name) override {
        Do([&](auto& a) { a.SetTrigger(name); });
    }
    void SetTrigger(int32_t id) override {
        Do([&](auto& a) { a.SetTrigger(id); });
    }
    void ResetTrigger(std::string_view name) override {
        Do([&](auto& a) { a.ResetTrigger(name); });
    }
    void ResetTrigger(int32_t id) override {
        Do([&](auto& a) { a.ResetTrigger(id); });
    }

    void Play(std::string_view stateName, float normalizedStartOffset = 0) override;
    void Play(int32_t stateNameHash, float normalizedStartOffset = 0) override;
    void PlayInFixedTime(std::string_view stateName, float startOffsetSeconds = 0) override;
    [[nodiscard]] float speed() const override;
    void setSpeed(float speed) override;
    /// The engine animator's own step, by deltaTime at once.
    void UpdateAnimator(float deltaTime) override;

    [[nodiscard]] bool HasState(int32_t layerIndex, int32_t stateId) const override;
    [[nodiscard]] int32_t layerCount() const override { return m_Animator ? 1 : 0; }
    /// The name of the one layer an engine animator plays.
    static constexpr std::string_view BaseLayer = "Base Layer";

    // Members of the engine animator that plays one base layer and has no root motion, body or inverse kinematics:
    // its switches, its clock, the state it plays; the rest answer as an animator without them.
    [[nodiscard]] bool logWarnings() const override { return m_Animator && m_Animator->LogWarnings; }
    void setLogWarnings(bool value) override {
        Do([&](auto& a) { a.LogWarnings = value; });
    }
    [[nodiscard]] bool isInitialized() const override { return static_cast<bool>(m_Animator); }
    [[nodiscard]] std::vector<Engine::Ref<Engine::StateMachineBehaviour>>
    GetBehaviours(const std::type_info&) override {
        return {};
    }
    KVN_ANIMATOR_LACKING_PROPERTIES(KVN_ANIMATOR_OVERRIDE_PROPERTY, KVN_ANIMATOR_OVERRIDE_READONLY)
    KVN_ANIMATOR_LACKING_METHODS(KVN_ANIMATOR_OVERRIDE_METHOD)
    KVN_ANIMATOR_ENGINE_PROPERTIES(KVN_ANIMATOR_OVERRIDE_PROPERTY, KVN_ANIMATOR_OVERRIDE_READONLY)
    KVN_ANIMATOR_ENGINE_METHODS(KVN_ANIMATOR_OVERRIDE_METHOD)
    using AnimatorBase::GetBehaviours;

    [[nodiscard]] std::vector<std::string> GetAnimationNames() const override;
    [[nodiscard]] bool IsPlayingAnimation(std::string_view stateName) const override;
    [[nodiscard]] float GetCurrentNormalizedTime() const override;
    /// Not tracked by the engine's animator: logs an error and answers "".
    [[nodiscard]] std::string GetCurrentStateName() const override;
    [[nodiscard]] std::string GetNextStateName() const override;

private:
    [[nodiscard]] const Engine::AnimationState* StateOf(int32_t hash) const;
    template <class Command>
    void Do(Command command) {
        if (m_Animator) {
            command(*m_Animator);
        }
    }

    std::vector<AnimationParameterInfo> m_Parameters;
    Engine::Ref<Engine::Animator> m_Animator;
};

} // namespace VertexAnimation
