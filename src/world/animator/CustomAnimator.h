#pragma once

#include "platform/engine/Transform.h"
#include "world/animator/AnimatorBase.h"

#include <memory>

namespace VertexAnimation {

class AnimatorWrapper;

/// Plays baked vertex animation on a character: builds the state machine from the wrapper's asset over the object's
/// tagged renderers, steps it each frame, moves the bones that other objects hang on, and publishes the engine time
/// that the shader plays the clip by. Without a playable asset it has no machine and answers neutral values.
class CustomAnimator final : public AnimatorBase {
public:
    explicit CustomAnimator(Engine::Ref<Engine::SceneObject> object);

    /// Builds everything the first time; later calls do nothing.
    void OnEnable() override;
    void OnDisable() override {}
    /// Lets go of the renderers and bones; the machine keeps stepping, with nothing to write to.
    void OnDestroy() override;
    void Update() override;
    void RegisterAnimationEventCallback(StringEventCallback onString, IntEventCallback onInt,
                                        FloatEventCallback onFloat) override;
    void UnregisterAnimationEventCallback() override;

    [[nodiscard]] std::vector<AnimationParameterInfo> parameters() const override;
    [[nodiscard]] int32_t parameterCount() const override;
    [[nodiscard]] std::optional<AnimationParameterInfo> GetParameter(int32_t index) const override;
    [[nodiscard]] bool GetBool(std::string_view name) const override;
    [[nodiscard]] bool GetBool(int32_t id) const override;
    void SetBool(std::string_view name, bool value) override;
    void SetBool(int32_t id, bool value) override;
    [[nodiscard]] float GetFloat(std::string_view name) const override;
    [[nodiscard]] float GetFloat(int32_t id) const override;
    void SetFloat(std::string_view name, float value) override;
    void SetFloat(int32_t id, float value) override;
    [[nodiscard]] int32_t GetInteger(std::string_view name) const override;
    [[nodiscard]] int32_t GetInteger(int32_t id) const override;
    void SetInteger(std::string_view name, int32_t value) override;
    void SetInteger(int32_t id, int32_t value) override;
    void SetTrigger(std::string_view name) override;
    void SetTrigger(int32_t id) override;
    void ResetTrigger(std::string_view name) override;
    void ResetTrigger(int32_t id) override;

    void Play(std::string_view stateName, float normalizedStartOffset = 0) override;
    void Play(int32_t stateNameHash, float normalizedStartOffset = 0) override;
    void PlayInFixedTime(std::string_view stateName, float startOffsetSeconds = 0) override;
    [[nodiscard]] float speed() const override;
    void setSpeed(float speed) override;
    void UpdateAnimator(float) override {}

    /// One layer only: the layer index is not looked at.
    [[nodiscard]] bool HasState(int32_t layerIndex, int32_t stateId) const override;
    [[nodiscard]] int32_t layerCount() const override { return 1; }

    // What baked animation has no use for: an error line and a neutral answer.
    [[nodiscard]] bool logWarnings() const override { return false; }
    void setLogWarnings(bool value) override;
    /// True once the wrapper component was found; logs that it is not a real answer.
    [[nodiscard]] bool isInitialized() const override;
    [[nodiscard]] std::vector<Engine::Ref<Engine::StateMachineBehaviour>>
    GetBehaviours(const std::type_info& type) override;
    KVN_ANIMATOR_LACKING_PROPERTIES(KVN_ANIMATOR_OVERRIDE_PROPERTY, KVN_ANIMATOR_OVERRIDE_READONLY)
    KVN_ANIMATOR_LACKING_METHODS(KVN_ANIMATOR_OVERRIDE_METHOD)
    KVN_ANIMATOR_ENGINE_PROPERTIES(KVN_ANIMATOR_OVERRIDE_PROPERTY, KVN_ANIMATOR_OVERRIDE_READONLY)
    KVN_ANIMATOR_ENGINE_METHODS(KVN_ANIMATOR_OVERRIDE_METHOD)
    using AnimatorBase::GetBehaviours;

    [[nodiscard]] std::vector<std::string> GetAnimationNames() const override;
    [[nodiscard]] bool IsPlayingAnimation(std::string_view stateName) const override;
    [[nodiscard]] float GetCurrentNormalizedTime() const override;
    [[nodiscard]] std::string GetCurrentStateName() const override;
    [[nodiscard]] std::string GetNextStateName() const override;

    [[nodiscard]] const CustomAnimationStateMachine* stateMachine() const noexcept { return m_StateMachine.get(); }
    [[nodiscard]] const AnimatorRenderers& renderers() const noexcept { return m_Renderers; }

private:
    void BuildStateMachine();
    void UpdateBones();

    std::unique_ptr<CustomAnimationStateMachine> m_StateMachine;
    Engine::Ref<AnimatorWrapper> m_Wrapper;
    Engine::Ref<BakedAnimationData> m_Data;
    AnimatorRenderers m_Renderers;
    /// Bone b of the asset; empty where its name found no object.
    std::vector<Engine::Ref<Engine::Transform>> m_CPUDrivenBones;
    bool m_Enabled = false;
    bool m_BoneRangeLogged = false;
};

} // namespace VertexAnimation
