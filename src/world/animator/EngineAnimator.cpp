/*
 * Hands the animator interface on to one Engine::Animator, looked up on the object when this is
 * made. The constructor copies the declared parameters into m_Parameters, which GetParameter
 * reads; current values, states and clocks are read from the component at each call. Setters go
 * through Do or an equal null test, so without a component they do nothing and getters give a
 * neutral value. Layer 0 is the only layer that answers. Calls by state id go through StateOf,
 * which turns the hash back into a state of the component.
 */
#include "world/animator/EngineAnimator.h"

#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>

namespace VertexAnimation {

EngineAnimator::EngineAnimator(Engine::Ref<Engine::SceneObject> object) : AnimatorBase(object) {
    if (object) {
        // Looked up this once: a component added to the object later is not picked up, and every
        // member below goes by this one reference.
        m_Animator = object->GetComponent<Engine::Animator>();
    }
    // The declared defaults, not the current values: the snapshot is not refreshed.
    if (m_Animator) {
        // The order of the controller's list is kept, since GetParameter takes an index into it.
        // The id is the StringToHash of the name.
        for (const Engine::AnimatorParameter& parameter : m_Animator->Parameters) {
            m_Parameters.push_back({parameter.Name, Engine::Animator::StringToHash(parameter.Name), parameter.Type,
                                    parameter.DefaultFloat, parameter.DefaultInt, parameter.DefaultBool});
        }
    }
}

// These macros turn each entry of the two LACKING lists into a body, matching the declarations
// that the header makes from the same lists. An entry added to those lists gets its neutral body
// here by itself; one added to the ENGINE lists needs a body written by hand below.
#define KVN_ENGINE_PROPERTY(type, getter, setter, neutral)                                                             \
    type EngineAnimator::getter() const {                                                                              \
        return neutral;                                                                                                \
    }                                                                                                                  \
    void EngineAnimator::setter(type) {}
#define KVN_ENGINE_READONLY(type, getter, neutral)                                                                     \
    type EngineAnimator::getter() const {                                                                              \
        return neutral;                                                                                                \
    }
// Parameters and arguments arrive in parentheses, so that their commas do not split the macro's
// own arguments; KVN_ANIMATOR_UNPAREN strips them. Ignore uses up the arguments that the body has
// no need of. The log entry is not expanded, so these members answer without a message.
#define KVN_ENGINE_METHOD(result, name, parameters, arguments, neutral, log)                                           \
    result EngineAnimator::name(KVN_ANIMATOR_UNPAREN parameters) {                                                     \
        Detail::Ignore(KVN_ANIMATOR_UNPAREN arguments);                                                                \
        return neutral;                                                                                                \
    }

// The only place where the macros are used; they are undefined right after, so that their names do
// not reach further.
KVN_ANIMATOR_LACKING_PROPERTIES(KVN_ENGINE_PROPERTY, KVN_ENGINE_READONLY)
KVN_ANIMATOR_LACKING_METHODS(KVN_ENGINE_METHOD)

#undef KVN_ENGINE_PROPERTY
#undef KVN_ENGINE_READONLY
#undef KVN_ENGINE_METHOD

Engine::AnimatorUpdateMode EngineAnimator::updateMode() const {
    // Normal stands in when there is no component, so a caller cannot tell that case from a real
    // Normal; isInitialized() can.
    return m_Animator ? m_Animator->UpdateMode : Engine::AnimatorUpdateMode::Normal;
}
void EngineAnimator::setUpdateMode(Engine::AnimatorUpdateMode value) {
    Do([&](auto& a) { a.UpdateMode = value; });
}
bool EngineAnimator::fireEvents() const {
    return m_Animator && m_Animator->FireEvents;
}
void EngineAnimator::setFireEvents(bool value) {
    Do([&](auto& a) { a.FireEvents = value; });
}
bool EngineAnimator::keepAnimatorStateOnDisable() const {
    return m_Animator && m_Animator->KeepAnimatorStateOnDisable;
}
void EngineAnimator::setKeepAnimatorStateOnDisable(bool value) {
    Do([&](auto& a) { a.KeepAnimatorStateOnDisable = value; });
}

void EngineAnimator::Rebind() {
    Do([](auto& a) { a.Rebind(); });
}

// The engine animator keeps no values from before it played, so there are none to write back.
void EngineAnimator::WriteDefaultValues() {}

void EngineAnimator::UpdateAnimator(float deltaTime) {
    // Steps the component at once, by the caller's time. Update() of this class does nothing, so
    // this is the one place where the wrapper moves the clock.
    Do([&](auto& a) { a.Update(deltaTime); });
}

Engine::AnimatorStateInfo EngineAnimator::GetCurrentAnimatorStateInfo(int32_t layerIndex) {
    // Another layer index, negative ones included, gets a default-made info rather than an error.
    return m_Animator && layerIndex == 0 ? m_Animator->CurrentStateInfo() : Engine::AnimatorStateInfo{};
}

// The engine animator cuts from state to state: there is never a next state or a transition.
Engine::AnimatorStateInfo EngineAnimator::GetNextAnimatorStateInfo(int32_t) {
    return {};
}
Engine::AnimatorTransitionInfo EngineAnimator::GetAnimatorTransitionInfo(int32_t) {
    return {};
}

// Each state of the engine animator is its own clip, played at full weight.
std::vector<Engine::AnimatorClipInfo> EngineAnimator::GetCurrentAnimatorClipInfo(int32_t layerIndex) {
    std::vector<Engine::AnimatorClipInfo> clips;
    // The filling overload does the work, so both forms give the same answer.
    GetCurrentAnimatorClipInfo(layerIndex, clips);
    return clips;
}
void EngineAnimator::GetCurrentAnimatorClipInfo(int32_t layerIndex, std::vector<Engine::AnimatorClipInfo>& clips) {
    // Cleared before the test, so a list that the caller uses again holds nothing stale when the
    // layer is wrong or nothing plays.
    clips.clear();
    // A count of 1 already implies that m_Animator is set, so it is not tested again before the
    // access.
    if (GetCurrentAnimatorClipInfoCount(layerIndex) == 1) {
        clips.push_back({m_Animator->CurrentState(), 1.0f});
    }
}
int32_t EngineAnimator::GetCurrentAnimatorClipInfoCount(int32_t layerIndex) {
    // The conditional takes the whole && chain as its test. An empty current state name means that
    // nothing plays, which gives 0.
    return m_Animator && layerIndex == 0 && !m_Animator->CurrentState().empty() ? 1 : 0;
}
std::vector<Engine::AnimatorClipInfo> EngineAnimator::GetNextAnimatorClipInfo(int32_t) {
    return {};
}
void EngineAnimator::GetNextAnimatorClipInfo(int32_t, std::vector<Engine::AnimatorClipInfo>& clips) {
    clips.clear();
}
int32_t EngineAnimator::GetNextAnimatorClipInfoCount(int32_t) {
    return 0;
}

int32_t EngineAnimator::GetLayerIndex(std::string_view layerName) {
    // The name must match BaseLayer exactly, case included. Without a component even that name
    // gives -1, in line with a layerCount() of 0.
    return m_Animator && layerName == BaseLayer ? 0 : -1;
}
std::string EngineAnimator::GetLayerName(int32_t layerIndex) {
    return m_Animator && layerIndex == 0 ? std::string(BaseLayer) : std::string();
}
// The base layer always plays at full weight, and its weight cannot be changed.
float EngineAnimator::GetLayerWeight(int32_t layerIndex) {
    return m_Animator && layerIndex == 0 ? 1.0f : 0.0f;
}
void EngineAnimator::SetLayerWeight(int32_t, float) {}

std::optional<AnimationParameterInfo> EngineAnimator::GetParameter(int32_t index) const {
    // The bound is the size of the copy made by the constructor, while parameterCount() reads the
    // component's present list. Callers should test the optional rather than rely on the count.
    if (index < 0 || index >= static_cast<int32_t>(m_Parameters.size())) {
        return std::nullopt;
    }
    return m_Parameters[index];
}

// Finds a state by hashing each name in turn, so a call costs one hash per state looked at, and
// the first match wins. The pointer leads into the component's own States: use it at once and do
// not keep it over a change to that list.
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
    // A state that was found implies a component, so m_Animator is used without a test. The
    // component is then played by the state's name. An unknown id leaves the current state playing
    // and logs a warning; without a component the call is silent.
    if (const Engine::AnimationState* state = StateOf(stateNameHash)) {
        m_Animator->Play(state->Name, normalizedStartOffset);
    } else if (m_Animator) {
        Engine::Log::Warning(fmt::format("The animator has no state of id {}.", stateNameHash));
    }
}

void EngineAnimator::PlayInFixedTime(std::string_view stateName, float startOffsetSeconds) {
    if (m_Animator) {
        // The offset is in seconds here, while both Play overloads take it normalized.
        m_Animator->PlayInFixedTime(stateName, startOffsetSeconds);
    }
}

float EngineAnimator::speed() const {
    // Without a component the speed reads 0, not the 1 of normal play.
    return m_Animator ? m_Animator->Speed : 0.0f;
}

void EngineAnimator::setSpeed(float speed) {
    if (m_Animator) {
        m_Animator->Speed = speed;
    }
}

bool EngineAnimator::HasState(int32_t layerIndex, int32_t stateId) const {
    // The layer is tested first, so a wrong index costs no search through the states.
    return layerIndex == 0 && StateOf(stateId) != nullptr;
}

std::vector<std::string> EngineAnimator::GetAnimationNames() const {
    std::vector<std::string> names;
    if (m_Animator) {
        for (const Engine::AnimationState& state : m_Animator->States) {
            // Copies, in the component's order, so the list stays valid whatever happens to the
            // states later.
            names.push_back(state.Name);
        }
    }
    return names;
}

bool EngineAnimator::IsPlayingAnimation(std::string_view stateName) const {
    // An exact comparison of names. An empty name matches while the component has no current
    // state.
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
