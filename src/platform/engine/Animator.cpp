#include "platform/engine/Animator.h"

#include "base/reflect/Class.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fmt/format.h>

namespace Engine {
namespace {

Vector3 Sample(const AnimationTrack& track, float time, Vector3 current) {
    const auto axis = [time](const Curve& curve, float value) {
        return curve.Keys().empty() ? value : curve.Evaluate(time);
    };
    return {axis(track.X, current.x), axis(track.Y, current.y), axis(track.Z, current.z)};
}

} // namespace

void Animator::RegisterType() {
    Reflect::Enum<AnimationTrack::Target>().Values({"Position", "EulerAngles", "Scale"});
    Reflect::Enum<AnimatorUpdateMode>().Values({"Normal", "AnimatePhysics", "UnscaledTime"});
    Reflect::Class<AnimationTrack>()
        .Field("Path", &AnimationTrack::Path)
        .Field("Property", &AnimationTrack::Property)
        .Field("X", &AnimationTrack::X)
        .Field("Y", &AnimationTrack::Y)
        .Field("Z", &AnimationTrack::Z);
    Reflect::Class<AnimationEvent>()
        .Field("Time", &AnimationEvent::Time)
        .Field("Function", &AnimationEvent::Function)
        .Field("Argument", &AnimationEvent::Argument);
    Reflect::Class<AnimationState>()
        .Field("Name", &AnimationState::Name)
        .Field("Length", &AnimationState::Length)
        .Field("Loop", &AnimationState::Loop)
        .Field("Tracks", &AnimationState::Tracks)
        .Field("Events", &AnimationState::Events);
    Reflect::Class<AnimatorParameter>()
        .Field("Name", &AnimatorParameter::Name)
        .Field("Type", &AnimatorParameter::Type)
        .Field("DefaultFloat", &AnimatorParameter::DefaultFloat)
        .Field("DefaultInt", &AnimatorParameter::DefaultInt)
        .Field("DefaultBool", &AnimatorParameter::DefaultBool);
    Reflect::Class<Animator>()
        .Base<Component>()
        .Field("States", &Animator::States)
        .Field("DefaultState", &Animator::DefaultState)
        .Field("Speed", &Animator::Speed)
        .Field("Parameters", &Animator::Parameters)
        .Field("UpdateMode", &Animator::UpdateMode)
        .Field("FireEvents", &Animator::FireEvents)
        .Field("KeepAnimatorStateOnDisable", &Animator::KeepAnimatorStateOnDisable)
        .Field("LogWarnings", &Animator::LogWarnings);
}

const AnimatorParameter* Animator::Find(std::string_view name) const {
    const auto found = std::ranges::find(Parameters, name, &AnimatorParameter::Name);
    return found != Parameters.end() ? &*found : nullptr;
}

const AnimatorParameter* Animator::Find(int32_t id) const {
    const auto found = std::ranges::find_if(
        Parameters, [id](const AnimatorParameter& parameter) { return StringToHash(parameter.Name) == id; });
    return found != Parameters.end() ? &*found : nullptr;
}

AnimatorParameter Animator::Current(const AnimatorParameter* declared, int32_t type) const {
    if (!declared || declared->Type != type) {
        return {};
    }
    const auto set = m_Values.find(declared->Name);
    return set != m_Values.end() ? set->second : *declared;
}

bool Animator::ReadBool(const AnimatorParameter* declared) const {
    const int32_t type = declared ? declared->Type : 0;
    return (type == AnimatorParameter::Bool || type == AnimatorParameter::Trigger) &&
           Current(declared, type).DefaultBool;
}

void Animator::Set(const AnimatorParameter* declared, int32_t type, float f, int32_t i, bool b) {
    if (!declared || declared->Type != type) {
        return;
    }
    AnimatorParameter& value = m_Values.try_emplace(declared->Name, *declared).first->second;
    value.DefaultFloat = type == AnimatorParameter::Float ? f : value.DefaultFloat;
    value.DefaultInt = type == AnimatorParameter::Int ? i : value.DefaultInt;
    value.DefaultBool = type == AnimatorParameter::Bool || type == AnimatorParameter::Trigger ? b : value.DefaultBool;
}

void Animator::Play(std::string_view state) {
    if (!FindState(state)) {
        if (LogWarnings) {
            Log::Warning(fmt::format("The animator of '{}' has no state '{}'.", Name(), state));
        }
        return;
    }
    m_Current = state;
    m_Time = 0;
    m_Playing = true;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    const AnimationState* found = FindState(state);
    if (!found) {
        return Play(state);
    }
    PlayInFixedTime(state, normalizedTime * found->Length);
}

void Animator::PlayInFixedTime(std::string_view state, float seconds) {
    const AnimationState* found = FindState(state);
    if (!found) {
        return Play(state);
    }
    Play(state);
    m_Time = std::clamp(std::isfinite(seconds) ? seconds : 0.0f, 0.0f, found->Length);
    Pose(*found);
}

int32_t Animator::StringToHash(std::string_view name) noexcept {
    // 32-bit FNV-1a: stable across runs and platforms, which stored ids rely on.
    uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return static_cast<int32_t>(hash);
}

float Animator::NormalizedTime() const noexcept {
    const AnimationState* state = m_Current.empty() ? nullptr : FindState(m_Current);
    return state && state->Length > 0 ? m_Time / state->Length : 0.0f;
}

PlayableGraph PlayableGraph::Create() noexcept {
    static std::atomic<uint32_t> next{0};
    PlayableGraph graph;
    graph.m_Id = ++next;
    return graph;
}

void Animator::OnEnable() {
    if (KeepAnimatorStateOnDisable && !m_Current.empty()) {
        return;
    }
    if (!DefaultState.empty()) {
        Play(DefaultState);
    }
}

void Animator::Rebind() {
    m_Current.clear();
    m_Time = 0;
    m_Playing = false;
    if (!DefaultState.empty()) {
        Play(DefaultState);
    }
}

AnimatorStateInfo Animator::CurrentStateInfo() const {
    const AnimationState* state = m_Current.empty() ? nullptr : FindState(m_Current);
    if (!state) {
        return {};
    }
    const int32_t hash = StringToHash(state->Name);
    return {hash, hash, NormalizedTime(), state->Length, Speed, 1.0f, 0, state->Loop};
}

void Animator::OnUpdate() {
    Update(UpdateMode == AnimatorUpdateMode::UnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

void Animator::Update(float deltaTime) {
    const AnimationState* state = m_Playing ? FindState(m_Current) : nullptr;
    if (!state) {
        return;
    }
    // A step that is no finite number (an infinite speed, say) counts as none: the time would stay NaN for good.
    const float step = deltaTime * Speed;
    const float from = m_Time, to = from + (std::isfinite(step) ? std::max(0.0f, step) : 0.0f);
    const bool reachedEnd = to >= state->Length;
    const bool wraps = reachedEnd && state->Loop && state->Length > 0;
    m_Time = wraps ? std::fmod(to, state->Length) : std::min(to, state->Length);
    m_Playing = wraps || !reachedEnd;
    Pose(*state);

    // Gathered first: a receiver may play another state or change the list.
    std::vector<AnimationEvent> due;
    std::ranges::copy_if(state->Events, std::back_inserter(due), [&](const AnimationEvent& event) {
        return event.Time >= from && (reachedEnd || event.Time < to);
    });
    std::ranges::copy_if(state->Events, std::back_inserter(due),
                         [&](const AnimationEvent& event) { return wraps && event.Time < m_Time; });
    for (const AnimationEvent& event : due) {
        if (FireEvents && IsAlive()) {
            GetSceneObject()->SendMessage(event.Function, event.Argument);
        }
    }
}

const AnimationState* Animator::FindState(std::string_view name) const {
    const auto found = std::ranges::find(States, name, &AnimationState::Name);
    return found != States.end() ? &*found : nullptr;
}

void Animator::Pose(const AnimationState& state) {
    for (const AnimationTrack& track : state.Tracks) {
        const auto node = GetTransform()->Find(track.Path);
        if (!node) {
            continue;
        }
        if (track.Property == AnimationTrack::Target::Position) {
            node->SetLocalPosition(Sample(track, m_Time, node->LocalPosition()));
        } else if (track.Property == AnimationTrack::Target::EulerAngles) {
            node->SetLocalEulerAngles(Sample(track, m_Time, node->LocalEulerAngles()));
        } else {
            node->SetLocalScale(Sample(track, m_Time, node->LocalScale()));
        }
    }
}

} // namespace Engine
