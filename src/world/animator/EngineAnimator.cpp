#include "world/animator/EngineAnimator.h"

#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>

namespace VertexAnimation {

EngineAnimator::EngineAnimator(Engine::Ref<Engine::SceneObject> object) : AnimatorBase(object) {
    if (object) {
        m_Animator = object->GetComponent<Engine::Animator>();
    }
    // The declared defaults, not the current values: the snapshot is not refreshed.
    if (m_Animator) {
        for (const Engine::AnimatorParameter& parameter : m_Animator->Parameters) {
            m_Parameters.push_back({parameter.Name, Engine::Animator::StringToHash(parameter.Name), parameter.Type,
                                    parameter.DefaultFloat, parameter.DefaultInt, parameter.DefaultBool});
        }
    }
}

std::optional<AnimationParameterInfo> EngineAnimator::GetParameter(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(m_Parameters.size())) {
        return std::nullopt;
    }
    return m_Parameters[index];
}

const Engine::AnimationState* EngineAnimator::StateOf(int32_t hash) const {
    if (!m_Animator) {
        return nullptr;
    }
    const auto found = std::ranges::find_if(m_Animator->States, [hash](const Engine::AnimationState& state) {
        return Engine::Animator::StringToHash(state.Name) == hash;
    });
    return found == m_Animator->States.end() ? nullptr : &*found;
}

void EngineAnimator::Play(std::string_view stateName, float normalizedStartOffset) {
    if (m_Animator) {
        m_Animator->Play(stateName, normalizedStartOffset);
    }
}

void EngineAnimator::Play(int32_t stateNameHash, float normalizedStartOffset) {
    if (const Engine::AnimationState* state = StateOf(stateNameHash)) {
        m_Animator->Play(state->Name, normalizedStartOffset);
    } else if (m_Animator) {
        Engine::Log::Warning(fmt::format("The animator has no state of id {}.", stateNameHash));
    }
}

void EngineAnimator::PlayInFixedTime(std::string_view stateName, float startOffsetSeconds) {
    if (m_Animator) {
        m_Animator->PlayInFixedTime(stateName, startOffsetSeconds);
    }
}

float EngineAnimator::speed() const {
    return m_Animator ? m_Animator->Speed : 0.0f;
}

void EngineAnimator::setSpeed(float speed) {
    if (m_Animator) {
        m_Animator->Speed = speed;
    }
}

bool EngineAnimator::HasState(int32_t layerIndex, int32_t stateId) const {
    return layerIndex == 0 && StateOf(stateId) != nullptr;
}

std::vector<std::string> EngineAnimator::GetAnimationNames() const {
    std::vector<std::string> names;
    if (m_Animator) {
        for (const Engine::AnimationState& state : m_Animator->States) {
            names.push_back(state.Name);
        }
    }
    return names;
}

bool EngineAnimator::IsPlayingAnimation(std::string_view stateName) const {
    return m_Animator && m_Animator->CurrentState() == stateName;
}

float EngineAnimator::GetCurrentNormalizedTime() const {
    return m_Animator ? m_Animator->NormalizedTime() : 0.0f;
}

std::string EngineAnimator::GetCurrentStateName() const {
    Engine::Log::Error("Not implemented!");
    return {};
}

std::string EngineAnimator::GetNextStateName() const {
    Engine::Log::Error("Not implemented!");
    return {};
}

} // namespace VertexAnimation
