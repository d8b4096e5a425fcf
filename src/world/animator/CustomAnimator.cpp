/*
 * Plays baked vertex animation on one scene object by driving a CustomAnimationStateMachine behind
 * the animator interface. OnEnable collects the tagged renderers and builds the machine; each
 * Update then advances it, poses the CPU-driven bones from the frame it reached and publishes the
 * game time to the shaders. The playback members forward to the machine, and without one they do
 * nothing or return a neutral value. Animator members that baked animation does not support are
 * generated by macros, and they log an error when called.
 */
#include "world/animator/CustomAnimator.h"

#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/render/Shader.h"
#include "world/animator/AnimatorWrapper.h"

#include <algorithm>
#include <fmt/format.h>

namespace VertexAnimation {
namespace {

// Built on the first call and reused, so the per-frame write in Update does not construct the id
// from its name again.
const Engine::PropertyId& AnimGlobalTime() {
    static const Engine::PropertyId id("_AnimGlobalTime");
    return id;
}

// The engine log's words for a member that baked animation does not play: capitalised for properties, lower-case for
// methods, as game code searching the log expects.
constexpr const char* PropertyNotImplemented = "Not implemented";

} // namespace

// The setter's parameter has no name because the value is dropped: a later read still returns the
// neutral value. Every call logs, not just the first.
#define KVN_CUSTOM_PROPERTY(type, getter, setter, neutral)                                                             \
    type CustomAnimator::getter() const {                                                                              \
        Engine::Log::Error(PropertyNotImplemented);                                                                    \
        return neutral;                                                                                                \
    }                                                                                                                  \
    void CustomAnimator::setter(type) {                                                                                \
        Engine::Log::Error(PropertyNotImplemented);                                                                    \
    }
#define KVN_CUSTOM_READONLY(type, getter, neutral)                                                                     \
    type CustomAnimator::getter() const {                                                                              \
        Engine::Log::Error(PropertyNotImplemented);                                                                    \
        return neutral;                                                                                                \
    }
// The parameter and argument lists arrive in parentheses, so that their commas do not split them
// into several macro arguments; KVN_ANIMATOR_UNPAREN takes the parentheses off. The message is an
// argument too, since the lists choose the wording for each method.
#define KVN_CUSTOM_METHOD(result, name, parameters, arguments, neutral, log)                                           \
    result CustomAnimator::name(KVN_ANIMATOR_UNPAREN parameters) {                                                     \
        Detail::Ignore(KVN_ANIMATOR_UNPAREN arguments);                                                                \
        Engine::Log::Error(log);                                                                                       \
        return neutral;                                                                                                \
    }

// The lists supply the members and the macros above supply the bodies, so the parameter order of
// each macro must match what the lists pass. A member added to a list gets its definition here.
KVN_ANIMATOR_LACKING_PROPERTIES(KVN_CUSTOM_PROPERTY, KVN_CUSTOM_READONLY)
KVN_ANIMATOR_LACKING_METHODS(KVN_CUSTOM_METHOD)
KVN_ANIMATOR_ENGINE_PROPERTIES(KVN_CUSTOM_PROPERTY, KVN_CUSTOM_READONLY)
KVN_ANIMATOR_ENGINE_METHODS(KVN_CUSTOM_METHOD)

#undef KVN_CUSTOM_PROPERTY
#undef KVN_CUSTOM_READONLY
#undef KVN_CUSTOM_METHOD

void CustomAnimator::setLogWarnings(bool) {
    Engine::Log::Error(PropertyNotImplemented);
}

// Tells only whether a wrapper was found in OnEnable. It can be true while there is no state
// machine, for example when the wrapper has no animation data.
bool CustomAnimator::isInitialized() const {
    Engine::Log::Error(PropertyNotImplemented);
    return static_cast<bool>(m_Wrapper);
}

// The requested type is ignored and the result is empty for every type.
std::vector<Engine::Ref<Engine::StateMachineBehaviour>> CustomAnimator::GetBehaviours(const std::type_info&) {
    Engine::Log::Error("not implemented");
    return {};
}

// Touches no components yet; the renderers, the data and the machine wait for OnEnable.
CustomAnimator::CustomAnimator(Engine::Ref<Engine::SceneObject> object) : AnimatorBase(object) {}

// Does its work once: with the flag set, a further call returns at once, even if the machine could
// not be built. Without an object the flag stays unset, so a later call can still set things up.
void CustomAnimator::OnEnable() {
    if (m_Enabled || !m_Object) {
        return;
    }
    m_Enabled = true;
    m_Wrapper = m_Object->GetComponent<AnimatorWrapper>();
    m_Renderers.clear();
    // The order of the tags fixes the slot numbers, and the machine pairs slot i with material
    // entry i of a state. Changing this order would give renderers the material values of others.
    for (const Engine::Ref<RendererTag>& tag : m_Object->GetComponentsInChildren<RendererTag>(true)) {
        // A slot stays in place without its renderer, so that the others keep their material entries.
        Engine::Ref<Engine::MeshRenderer> renderer = tag->GetComponent<Engine::MeshRenderer>();
        if (!renderer) {
            Engine::Log::Error(fmt::format("The tagged object '{}' of '{}' has no mesh renderer; it is not animated.",
                                           tag->Name(), m_Object->Name()));
        }
        m_Renderers.push_back(renderer);
    }
    BuildStateMachine();
}

// Leaves the machine unset on a first build when the data is missing or broken, which turns the
// playback members into no-ops. The bones are looked up only after the machine exists, as nothing
// would move them otherwise.
void CustomAnimator::BuildStateMachine() {
    m_Data = m_Wrapper ? m_Wrapper->animationData() : Engine::Ref<BakedAnimationData>();
    if (!m_Data) {
        return Engine::Log::Error(fmt::format("'{}' has no baked animation to play.", m_Object->Name()));
    }
    // Only an asset the machine rejects is handled here; other exceptions pass on to the caller.
    try {
        m_StateMachine = std::make_unique<CustomAnimationStateMachine>(*m_Data, m_Renderers);
    } catch (const BrokenAnimationAsset& error) {
        return Engine::Log::Error(fmt::format("The baked animation '{}' of '{}' cannot be played: {}.", m_Data->Name(),
                                              m_Object->Name(), error.what()));
    }
    m_CPUDrivenBones.clear();
    Engine::Ref<Engine::Transform> root = m_Object->GetTransform();
    for (const std::string& name : m_Data->cpuDrivenCustomBoneNames) {
        // An empty name counts as a missing bone and is not passed to Find.
        Engine::Ref<Engine::Transform> bone = name.empty() ? Engine::Ref<Engine::Transform>() : root->Find(name);
        if (!bone) {
            Engine::Log::Error(fmt::format("'{}' has no bone '{}'; it is not moved.", m_Object->Name(), name));
        }
        // A missing bone is stored as an empty entry, because the position in this list selects
        // both the name and the baked pose. Skipping it would shift every later bone onto its
        // neighbour's pose.
        m_CPUDrivenBones.push_back(bone);
    }
}

void CustomAnimator::OnDestroy() {
    m_Renderers.clear();
    m_CPUDrivenBones.clear();
}

// The machine goes first, so that the bones take the frame reached in this update and not the
// previous one. Without a machine the shader time is not written either.
void CustomAnimator::Update() {
    if (!m_StateMachine) {
        return;
    }
    m_StateMachine->Update(m_Renderers);
    UpdateBones();
    Engine::Shader::Globals().SetFloat(AnimGlobalTime(), static_cast<float>(Engine::Time::GameTimeAsDouble()));
}

// Expects a machine, which Update has checked. While no renderer is visible the bones keep their
// last pose, but the clip time has still advanced, so they take up the current frame once a
// renderer shows again.
void CustomAnimator::UpdateBones() {
    if (m_CPUDrivenBones.empty() || !m_Data) {
        return;
    }
    const bool visible = std::ranges::any_of(m_Renderers, [](const Engine::Ref<Engine::MeshRenderer>& renderer) {
        return renderer && renderer->IsVisible();
    });
    if (!visible) {
        return;
    }
    // Fetched anew on each call, since the update just before may have switched to another state.
    const CustomAnimationState& state = m_StateMachine->currentState();
    const auto boneCount = static_cast<int64_t>(m_CPUDrivenBones.size());
    // A start offset beyond the clip leaves the frame past its end until the next advance.
    const int64_t frame = std::clamp(state.currentFrame(), 0, state.animInfo.totalFrames - 1);
    // The shortest of the three arrays sets the limit, so one check of the index covers
    // translation, rotation and scaling.
    const size_t available =
        std::min({m_Data->cpuDrivenCustomBoneTranslations.size(), m_Data->cpuDrivenCustomBoneRotations.size(),
                  m_Data->cpuDrivenCustomBoneScalings.size()});
    for (int64_t bone = 0; bone < boneCount; ++bone) {
        Engine::Ref<Engine::Transform> transform = m_CPUDrivenBones[bone];
        if (!transform) {
            continue;
        }
        // Poses lie frame by frame, with all bones of a frame side by side. With a start offset of
        // 100 and 3 bones, bone 1 in frame 2 is at 100 + 1 + 3 * 2 = 107. Empty bones count in
        // boneCount too, as the baked layout includes them. The 64-bit operands keep the product
        // from overflowing 32 bits.
        const int64_t index = state.animInfo.cpuDrivenAnimStartOffset + bone + boneCount * frame;
        if (index < 0 || static_cast<size_t>(index) >= available) {
            // One flag serves all bones and states, so only the first pose out of range is logged
            // and not one per bone and frame. The bone itself keeps its transform.
            if (!std::exchange(m_BoneRangeLogged, true)) {
                Engine::Log::Error(fmt::format("The baked animation of '{}' has no pose {} for bone '{}'.",
                                               m_Object->Name(), index, m_Data->cpuDrivenCustomBoneNames[bone]));
            }
            continue;
        }
        transform->SetLocalPosition(m_Data->cpuDrivenCustomBoneTranslations[index]);
        transform->SetLocalRotation(m_Data->cpuDrivenCustomBoneRotations[index]);
        transform->SetLocalScale(m_Data->cpuDrivenCustomBoneScalings[index]);
    }
}

// Listeners are handed straight to the machine and not kept here, so a registration made before
// the machine exists is lost.
void CustomAnimator::RegisterAnimationEventCallback(StringEventCallback onString, IntEventCallback onInt,
                                                    FloatEventCallback onFloat) {
    if (m_StateMachine) {
        m_StateMachine->RegisterAnimationEventCallback(std::move(onString), std::move(onInt), std::move(onFloat));
    }
}

void CustomAnimator::UnregisterAnimationEventCallback() {
    if (m_StateMachine) {
        m_StateMachine->UnregisterAnimationEventCallback();
    }
}

// Returns a copy: later parameter changes do not show in it, and editing it does not affect the
// machine.
std::vector<AnimationParameterInfo> CustomAnimator::parameters() const {
    return m_StateMachine ? m_StateMachine->parameters() : std::vector<AnimationParameterInfo>{};
}

int32_t CustomAnimator::parameterCount() const {
    return m_StateMachine ? static_cast<int32_t>(m_StateMachine->parameters().size()) : 0;
}

// Copies the parameter out, so the caller holds no pointer into the machine's array. The result is
// empty when there is no machine or the machine returns null for the index.
std::optional<AnimationParameterInfo> CustomAnimator::GetParameter(int32_t index) const {
    const AnimationParameterInfo* parameter = m_StateMachine ? m_StateMachine->GetParameter(index) : nullptr;
    return parameter ? std::optional(*parameter) : std::nullopt;
}

// False may also mean that there is no machine; the getters below likewise fall back to 0.
bool CustomAnimator::GetBool(std::string_view name) const {
    return m_StateMachine && m_StateMachine->GetBool(name);
}
bool CustomAnimator::GetBool(int32_t id) const {
    return m_StateMachine && m_StateMachine->GetBool(id);
}
float CustomAnimator::GetFloat(std::string_view name) const {
    return m_StateMachine ? m_StateMachine->GetFloat(name) : 0.0f;
}
float CustomAnimator::GetFloat(int32_t id) const {
    return m_StateMachine ? m_StateMachine->GetFloat(id) : 0.0f;
}
int32_t CustomAnimator::GetInteger(std::string_view name) const {
    return m_StateMachine ? m_StateMachine->GetInteger(name) : 0;
}
int32_t CustomAnimator::GetInteger(int32_t id) const {
    return m_StateMachine ? m_StateMachine->GetInteger(id) : 0;
}

// The setters pass the renderers along because the machine does not store them, yet needs them to
// write material values when a state changes. A value set before the machine exists is dropped.
void CustomAnimator::SetBool(std::string_view name, bool value) {
    if (m_StateMachine) {
        m_StateMachine->SetBool(name, value, m_Renderers);
    }
}
void CustomAnimator::SetBool(int32_t id, bool value) {
    if (m_StateMachine) {
        m_StateMachine->SetBool(id, value, m_Renderers);
    }
}
void CustomAnimator::SetFloat(std::string_view name, float value) {
    if (m_StateMachine) {
        m_StateMachine->SetFloat(name, value, m_Renderers);
    }
}
void CustomAnimator::SetFloat(int32_t id, float value) {
    if (m_StateMachine) {
        m_StateMachine->SetFloat(id, value, m_Renderers);
    }
}
void CustomAnimator::SetInteger(std::string_view name, int32_t value) {
    if (m_StateMachine) {
        m_StateMachine->SetInteger(name, value, m_Renderers);
    }
}
void CustomAnimator::SetInteger(int32_t id, int32_t value) {
    if (m_StateMachine) {
        m_StateMachine->SetInteger(id, value, m_Renderers);
    }
}
void CustomAnimator::SetTrigger(std::string_view name) {
    if (m_StateMachine) {
        m_StateMachine->SetTrigger(name, m_Renderers);
    }
}
void CustomAnimator::SetTrigger(int32_t id) {
    if (m_StateMachine) {
        m_StateMachine->SetTrigger(id, m_Renderers);
    }
}
void CustomAnimator::ResetTrigger(std::string_view name) {
    if (m_StateMachine) {
        m_StateMachine->ResetTrigger(name);
    }
}
void CustomAnimator::ResetTrigger(int32_t id) {
    if (m_StateMachine) {
        m_StateMachine->ResetTrigger(id);
    }
}

void CustomAnimator::Play(std::string_view stateName, float normalizedStartOffset) {
    if (m_StateMachine) {
        m_StateMachine->Play(stateName, normalizedStartOffset, m_Renderers);
    }
}
void CustomAnimator::Play(int32_t stateNameHash, float normalizedStartOffset) {
    if (m_StateMachine) {
        m_StateMachine->Play(stateNameHash, normalizedStartOffset, m_Renderers);
    }
}
// Takes the start offset in seconds, whereas Play takes it as a fraction of the clip.
void CustomAnimator::PlayInFixedTime(std::string_view stateName, float startOffsetSeconds) {
    if (m_StateMachine) {
        m_StateMachine->PlayInFixedTime(stateName, startOffsetSeconds, m_Renderers);
    }
}

// Reads 0 without a machine, although a newly built one starts at speed 1.
float CustomAnimator::speed() const {
    return m_StateMachine ? m_StateMachine->speed() : 0.0f;
}
// Not remembered for a machine built later, so it has to be called after OnEnable.
void CustomAnimator::setSpeed(float speed) {
    if (m_StateMachine) {
        m_StateMachine->setSpeed(speed);
    }
}

// The layer is ignored: the answer is the same for every index.
bool CustomAnimator::HasState(int32_t /*layerIndex*/, int32_t stateId) const {
    return m_StateMachine && m_StateMachine->HasState(stateId);
}

std::vector<std::string> CustomAnimator::GetAnimationNames() const {
    return m_StateMachine ? m_StateMachine->GetAnimationNames() : std::vector<std::string>{};
}

bool CustomAnimator::IsPlayingAnimation(std::string_view stateName) const {
    return m_StateMachine && m_StateMachine->IsPlayingAnimation(stateName);
}

float CustomAnimator::GetCurrentNormalizedTime() const {
    return m_StateMachine ? m_StateMachine->currentState().GetNormalizedCurrentTime() : 0.0f;
}

std::string CustomAnimator::GetCurrentStateName() const {
    return m_StateMachine ? m_StateMachine->currentState().stateInfo.stateName : std::string();
}

// Empty both when no state is pending and when there is no machine.
std::string CustomAnimator::GetNextStateName() const {
    const CustomAnimationState* next = m_StateMachine ? m_StateMachine->nextState() : nullptr;
    return next ? next->stateInfo.stateName : std::string();
}

} // namespace VertexAnimation
