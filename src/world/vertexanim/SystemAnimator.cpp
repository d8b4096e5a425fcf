#include "world/vertexanim/Systems.h"

#include "world/vertexanim/Components.h"

#include <cmath>
#include <limits>

namespace EcsVertexAnimation {

namespace {

using namespace Engine::Entities;

// Truncates toward zero; a quotient that is infinite, not a number or beyond the range counts as the lowest value.
int32_t FrameOf(float time, float step) noexcept {
    const float quotient = time / step;
    if (!(quotient > -2147483648.0f && quotient < 2147483648.0f)) {
        return std::numeric_limits<int32_t>::min();
    }
    return int32_t(quotient);
}

// How many of its clip's lengths a clip time may reach: past 2^23 a float has no fraction of a length left.
constexpr float MostLengths = 8388608.0f;

// What std::fmod(x, 1.0f) gives (checked over every float: the same bits, and a NaN for a NaN), without the library
// call it costs per root: below 2^23 truncation is exact and so is the difference; beyond it every float is whole.
float FractionOf(float x) noexcept {
    if (!(std::fabs(x) < MostLengths)) {
        return std::isinf(x) ? std::numeric_limits<float>::quiet_NaN() : std::isnan(x) ? x : std::copysign(0.0f, x);
    }
    return std::copysign(x - float(int32_t(x)), x);
}

void Raise(Buffer<DataAnimatorEventBufferElement>& out, const AnimationEvent& event) {
    out.push_back({event.eventId, event.strValId, event.intVal, event.floatVal});
}

/// Whether the state's clip can be played: the clip time is divided by its length and by the time per frame, and grows
/// by the state's speed. The generator refuses a template that breaks this, but tables may be built by other means, and
/// one that breaks it would make every shader time it reaches NaN.
bool Playable(const AnimationStateElementBlob& state, const DataAnimationInfoElement& clip) noexcept {
    return clip.totalFrames >= 2 && clip.lengthInSeconds > 0 && std::isfinite(clip.lengthInSeconds) &&
           std::isfinite(state.speedInfo.speed);
}

/// A state of a state table and its clip in a clip table. The roots of a chunk mostly share their tables and their
/// state, so the last answer is kept and the tables are searched only when one of the three changes. A state whose
/// clip cannot be played is not found: its roots are left as they are.
class StateLookup {
public:
    struct Found {
        const AnimationStateElementBlob* State = nullptr;
        /// The clip's position in the clip table; -1 for none.
        int32_t Clip = -1;
    };

    [[nodiscard]] Found Find(const AnimationStateInfoBlob& states, const AnimationInfoBlob& clips,
                             int32_t stateId) noexcept {
        if (&states != m_States || &clips != m_Clips || stateId != m_StateId) {
            m_States = &states;
            m_Clips = &clips;
            m_StateId = stateId;
            m_Found = {};
            if (const int32_t position = BlobUtils::IndexOf(states.stateIds, stateId); position >= 0) {
                const AnimationStateElementBlob& state = states.states[size_t(position)];
                const int32_t clip = BlobUtils::IndexOf(clips.animationIds, state.animationInfoId);
                if (clip >= 0 && size_t(clip) < clips.animations.size() &&
                    Playable(state, clips.animations[size_t(clip)])) {
                    m_Found = {&state, clip};
                }
            }
        }
        return m_Found;
    }

private:
    const AnimationStateInfoBlob* m_States = nullptr;
    const AnimationInfoBlob* m_Clips = nullptr;
    int32_t m_StateId = -1;
    Found m_Found;
};

struct Advance {
    float deltaTime;

    /// The whole advance: a requested state, a speed parameter, the end of the clip.
    [[gnu::noinline]] void Full(DataAnimatorShader& shader, DataAnimatorState& stateData,
                                DataAnimatorNextState& nextData, const DataAnimator& animator,
                                const AnimationStateInfoBlob& states, const AnimationInfoBlob& clips,
                                Buffer<DataAnimatorEventBufferElement>& events,
                                Buffer<DataParameterInfoElement>& parameters, StateLookup& lookup) const noexcept {
        const int32_t next = nextData.stateId;
        int32_t cur = stateData.stateId;
        float t = stateData.currentTime;
        int32_t animId = shader.animationInfoId;
        int32_t request = next;
        bool entered = false;
        if (next >= 0 && next != cur) {
            int32_t target = next;
            if (BlobUtils::IndexOf(states.stateIds, next) < 0) {
                target = states.stateIds.empty() ? 0 : states.stateIds.front();
            }
            // The clip is the target's, also when a state the table lacks fell back to its first.
            if (const int32_t position = BlobUtils::IndexOf(states.stateIds, target); position >= 0) {
                animId = states.states[size_t(position)].animationInfoId;
            }
            request = -1;
            t = 0;
            cur = target;
            entered = true;
        }
        const StateLookup::Found found = lookup.Find(states, clips, cur);
        if (!found.State || found.Clip < 0) {
            return;
        }
        const AnimationStateElementBlob& state = *found.State;
        const int32_t a = found.Clip;
        const DataAnimationInfoElement& clip = clips.animations[size_t(a)];

        float f = (animator.speed * deltaTime) * state.speedInfo.speed;
        if (state.speedInfo.parameterActive) {
            for (const DataParameterInfoElement& parameter : parameters) {
                if (parameter.id == state.speedInfo.speedParameterId) {
                    f *= parameter.defaultFloat;
                }
            }
        }
        // The game sets the speed, the parameter and the frame time (one from a table's float, say): an advance that
        // is no finite number counts as none, so that no NaN is ever stored, where it would stay and reach the
        // shader. So does one that takes the clip past 2^23 of its lengths: a float there keeps no fraction, a loop's
        // wrap would change nothing, and the clip would stop for good, its normalized time infinite for a short one.
        // The update still does the rest: a requested state is entered, as at a speed of 0.
        if (!(std::fabs((t + f) / clip.lengthInSeconds) < MostLengths)) [[unlikely]] {
            if (!(std::fabs(t / clip.lengthInSeconds) < MostLengths)) {
                return;
            }
            f = 0;
        }
        // Most advances raise nothing: an empty buffer is left unwritten, sparing its memory a write-back.
        if (!events.empty()) {
            events.clear();
        }
        float t2 = t + f;
        // Each event once per pass: after the old time up to and including the new one, and the start itself on the
        // state's first advance.
        for (const AnimationEvent& event : state.events) {
            if ((t < event.time || (entered && event.time == t)) && event.time <= t2) {
                Raise(events, event);
            }
        }
        int32_t frame = FrameOf(t2, clip.timeStep);
        float nt = t2 / clip.lengthInSeconds;
        if (!(frame >= 0 && frame < clip.totalFrames - 1)) {
            int32_t target = -1;
            for (const AnimationStateTransitionBlob& transition : state.transitions) {
                if (transition.Match(nt, parameters)) {
                    target = transition.toStateId;
                }
            }
            // A transition to the playing state is no transition: the clip wraps or parks as without one.
            if (target >= 0 && target != cur) {
                request = target;
            } else if (clip.isLoop) {
                t2 -= clip.lengthInSeconds;
                for (const AnimationEvent& event : state.events) {
                    if (event.time >= 0 && event.time <= t2) {
                        Raise(events, event);
                    }
                }
                frame = FrameOf(t2, clip.timeStep);
                nt = t2 / clip.lengthInSeconds;
            } else {
                t2 = clip.lengthInSeconds;
                nt = 1;
                frame = clip.totalFrames - 1;
            }
        }
        float shaderTime = 0;
        if (clip.isLoop) {
            shaderTime = FractionOf(nt);
        } else {
            shaderTime = std::isnan(nt) ? 1.0f : std::min(nt, 1.0f);
        }
        shader = {shaderTime, animId};
        stateData = {cur, t2, frame, nt, a};
        if (nextData.stateId != request) {
            nextData.stateId = request;
        }
    }

    /// Most roots in most frames stay in their state, with no speed parameter, inside their clip. That case is done
    /// here with few values live, and gives exactly what Full gives; any other goes to Full before anything is
    /// written.
    void operator()(DataAnimatorShader& shader, DataAnimatorState& stateData, DataAnimatorNextState& nextData,
                    const DataAnimator& animator, const AnimationStateInfoBlob& states, const AnimationInfoBlob& clips,
                    Buffer<DataAnimatorEventBufferElement>& events, Buffer<DataParameterInfoElement>& parameters,
                    StateLookup& lookup) const noexcept {
        const int32_t next = nextData.stateId;
        const int32_t cur = stateData.stateId;
        if (next >= 0 && next != cur) [[unlikely]] {
            Full(shader, stateData, nextData, animator, states, clips, events, parameters, lookup);
            return;
        }
        const StateLookup::Found found = lookup.Find(states, clips, cur);
        if (!found.State || found.Clip < 0) {
            return;
        }
        const AnimationStateElementBlob& state = *found.State;
        if (state.speedInfo.parameterActive) [[unlikely]] {
            Full(shader, stateData, nextData, animator, states, clips, events, parameters, lookup);
            return;
        }
        const DataAnimationInfoElement& clip = clips.animations[size_t(found.Clip)];
        const float t = stateData.currentTime;
        const float t2 = t + (animator.speed * deltaTime) * state.speedInfo.speed;
        // A time that is no finite number lies in no frame, so it goes to Full, which does not advance it.
        const int32_t frame = FrameOf(t2, clip.timeStep);
        if (!(frame >= 0 && frame < clip.totalFrames - 1)) [[unlikely]] {
            Full(shader, stateData, nextData, animator, states, clips, events, parameters, lookup);
            return;
        }
        const float nt = t2 / clip.lengthInSeconds;
        if (!events.empty()) {
            events.clear();
        }
        for (const AnimationEvent& event : state.events) {
            if (t < event.time && event.time <= t2) {
                Raise(events, event);
            }
        }
        shader.normalizedTime = clip.isLoop ? FractionOf(nt) : std::isnan(nt) ? 1.0f : std::min(nt, 1.0f);
        stateData.currentTime = t2;
        stateData.currentFrame = frame;
        stateData.normalizedTime = nt;
        stateData.animIndex = found.Clip;
    }
};

} // namespace

void SystemAnimator::OnCreate() {
    m_AnimatorQuery = &GetQuery(
        World::Query().WithRW<DataAnimatorShader, DataAnimatorState, DataAnimatorNextState>().With<DataActive>());
    RequireForUpdate(GetQuery(World::Query()
                                  .WithPresent<DataAnimatorShader, DataAnimatorState, DataAnimatorNextState>()
                                  .WithPresent<DataActive>()));
}

void SystemAnimator::OnUpdate() {
    const Advance advance{Time().DeltaTime};
    Dependency = m_AnimatorQuery->ScheduleParallel(
        [advance](const ChunkView& chunk) noexcept {
            const auto shaders = chunk.Get<DataAnimatorShader>();
            const auto states = chunk.Get<DataAnimatorState>();
            const auto nexts = chunk.Get<DataAnimatorNextState>();
            const auto animators = chunk.Read<DataAnimator>();
            const auto stateInfos = chunk.Read<DataAnimationStateInfoBlobRef>();
            const auto clipInfos = chunk.Read<AnimationInfoBlobRef>();
            const auto events = chunk.Get<Buffer<DataAnimatorEventBufferElement>>();
            const auto parameters = chunk.Get<Buffer<DataParameterInfoElement>>();
            if (animators.empty() || stateInfos.empty() || clipInfos.empty() || events.empty() || parameters.empty()) {
                return;
            }
            StateLookup lookup;
            chunk.ForEach([&](int32_t i) {
                const size_t k = size_t(i);
                if (!stateInfos[k].data || !clipInfos[k].data) {
                    return;
                }
                advance(shaders[k], states[k], nexts[k], animators[k], *stateInfos[k].data, *clipInfos[k].data,
                        events[k], parameters[k], lookup);
            });
        },
        Dependency,
        JobAccess()
            .Read<DataAnimator, DataAnimationStateInfoBlobRef, AnimationInfoBlobRef>()
            .Write<Buffer<DataAnimatorEventBufferElement>, Buffer<DataParameterInfoElement>>());
}

} // namespace EcsVertexAnimation
