/*
 * Runs all tweens from one player, which keeps the animations in a map by id and steps them in the
 * frame loop's Update phase. A Tween holds just the id, so its setters look the animation up and
 * do nothing once it is over. Sequences are chains of ids through Next, along which both
 * cancellation and leftover time travel. Ending an animation merely marks it, and Update erases
 * the marked ones after its loop, which keeps references and iterators valid while callbacks add
 * or cancel tweens.
 */
#include "platform/ui/tween/Tween.h"

#include "base/Immortal.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Time.h"
#include "platform/ui/tween/FloatTweenRunner.h"

#include <map>

namespace Engine {
namespace {

struct Animation {
    /// Takes the eased share of the way, which is exactly 1 at the last step.
    std::function<void(float)> Apply;
    std::function<void()> Completed;
    float Duration = 0;
    float Elapsed = 0;
    Ease Easing = Ease::Linear;
    bool Unscaled = false;
    Ref<Object> Target;
    /// The one that waits for this one in a sequence.
    int64_t Next = 0;
    bool Waiting = false;
    // No frame yet. Otherwise it keeps a sequence's next tween, already stepped with leftover
    // time, from being stepped again when Update reaches it in the same frame.
    int32_t SteppedInFrame = -1;
    /// Only the player erases, between steps, so that a callback can cancel anything.
    bool Over = false;
};

class Player {
public:
    Player() { FrameLoop::On(Phase::Update).Add({this, &Player::Update}); }

    int64_t Add(float seconds, std::function<void(float)> apply) {
        Animation& animation = m_Animations[++m_LastId];
        animation.Apply = std::move(apply);
        animation.Duration = seconds;
        return m_LastId;
    }

    Animation* Find(int64_t id) noexcept {
        const auto found = m_Animations.find(id);
        return found == m_Animations.end() || found->second.Over ? nullptr : &found->second;
    }

    // Follows the chain to its end. Id 0 is never given out, so Find answers null there, and
    // marking before moving on stops even a chain that loops.
    void Cancel(int64_t id) noexcept {
        for (Animation* animation = Find(id); animation; animation = Find(animation->Next)) {
            animation->Over = true;
        }
    }

    void CancelAll(int32_t targetId) noexcept {
        for (const auto& [id, animation] : m_Animations) {
            if (animation.Target.Id() == targetId) {
                Cancel(id);
            }
        }
    }

private:
    void Update() {
        // Those that a callback starts take their first step in the next frame.
        const int64_t last = m_LastId;
        for (auto& [id, animation] : m_Animations) {
            if (id <= last && !animation.Waiting && animation.SteppedInFrame != Time::FrameCount()) {
                Step(id, animation.Unscaled ? Time::UnscaledDeltaTime() : Time::DeltaTime());
            }
        }
        std::erase_if(m_Animations, [](const auto& entry) { return entry.second.Over; });
    }

    /// Time that one leaves over goes to the next of its sequence.
    void Step(int64_t id, float seconds) {
        // Looked up afresh on each round, since a callback may have cancelled the next one. With
        // 0.25 s of 0.3 s elapsed, a step of 0.1 s completes this one and hands 0.05 s to the
        // next.
        while (Animation* animation = Find(id)) {
            animation->Waiting = false;
            animation->SteppedInFrame = Time::FrameCount();
            animation->Elapsed += seconds;
            // A duration of zero arrives at the first step, so Apply never divides by it.
            const bool arrives = !(animation->Elapsed < animation->Duration);
            if (!Apply(*animation, arrives)) {
                return Cancel(id);
            }
            // If Over was already set, the apply callback cancelled its own tween, so neither
            // Completed nor the next one runs.
            if (!arrives || std::exchange(animation->Over, true)) {
                return;
            }
            if (animation->Completed) {
                LogExceptions(animation->Completed);
            }
            seconds = animation->Duration > 0 ? animation->Elapsed - animation->Duration : seconds;
            id = animation->Next;
        }
    }

    /// False when its target is gone or it threw, which it would in every frame.
    static bool Apply(const Animation& animation, bool arrives) {
        // An id without a live object means that the target is gone, while id 0 means that none
        // was set.
        if (animation.Target.Id() != 0 && !animation.Target) {
            return false;
        }
        bool applied = false;
        LogExceptions([&] {
            animation.Apply(arrives ? 1 : Eased(animation.Easing, animation.Elapsed / animation.Duration));
            applied = true;
        });
        return applied;
    }

    std::map<int64_t, Animation> m_Animations;
    int64_t m_LastId = 0;
};

Player& ThePlayer() {
    static Base::Immortal<Player> s_Player;
    return *s_Player;
}

// Answers `to` itself at the end, because interpolation could miss it by a rounding error. It must
// not clamp, or the Back eases could not overshoot.
template <class T>
T Between(T from, T to, float share) {
    return share == 1 ? to : Math::LerpUnclamped(from, to, share);
}

// T is deduced from the member alone, so the value converts to the field's type, such as an Object
// pointer to Ref<Object>.
template <class T>
Tween Configure(Tween tween, T Animation::* setting, std::type_identity_t<T> value) {
    if (Animation* animation = ThePlayer().Find(tween.Id())) {
        animation->*setting = std::move(value);
    }
    return tween;
}

} // namespace

Tween Tween::Value(float from, float to, float seconds, std::function<void(float)> apply) {
    Tween tween;
    tween.m_Id =
        ThePlayer().Add(seconds, [=, apply = std::move(apply)](float share) { apply(Between(from, to, share)); });
    return tween;
}

Tween Tween::Scale(Transform& transform, Vector3 to, float seconds) {
    // By way of the object, whose transform may be replaced meanwhile.
    const Ref<SceneObject> object = transform.GetSceneObject();
    // The start is read at the first step and then kept, so a scale that waits in a sequence
    // begins where the earlier ones left the object.
    const auto apply = [object, to, from = std::optional<Vector3>()](float share) mutable {
        if (object) {
            from = from.value_or(object->GetTransform()->LocalScale());
            object->GetTransform()->SetLocalScale(Between(*from, to, share));
        }
    };
    return Value(0, 1, seconds, apply).SetTarget(object);
}

// Tweens that are already over are left out: with B over, A, B, C links A straight to C. The first
// finds no running predecessor and so does not wait. An empty list gives a tween that names none.
Tween Tween::Sequence(std::initializer_list<Tween> tweens) {
    Tween previous;
    for (const Tween& tween : tweens) {
        if (tween.IsRunning()) {
            Configure(previous, &Animation::Next, tween.Id());
            previous = Configure(tween, &Animation::Waiting, previous.IsRunning());
        }
    }
    return previous;
}

Tween Tween::SetEase(Ease ease) const {
    return Configure(*this, &Animation::Easing, ease);
}

Tween Tween::SetUnscaledTime(bool unscaled) const {
    return Configure(*this, &Animation::Unscaled, unscaled);
}

Tween Tween::SetTarget(Object* target) const {
    return Configure(*this, &Animation::Target, target);
}

Tween Tween::OnComplete(std::function<void()> callback) const {
    return Configure(*this, &Animation::Completed, std::move(callback));
}

bool Tween::IsRunning() const noexcept {
    return ThePlayer().Find(m_Id) != nullptr;
}

void Tween::Cancel(int64_t id) {
    ThePlayer().Cancel(id);
}

void Tween::CancelAll(const Object* target) {
    if (target) {
        ThePlayer().CancelAll(target->InstanceId());
    }
}

void FloatTweenRunner::Start(Component& host, float from, float to, float seconds, std::function<void(float)> apply) {
    // Comes before the early return too, or the old animation would go on and overwrite the end
    // value.
    Stop();
    if (seconds <= 0 || !host.GetSceneObject()->ActiveInHierarchy()) {
        return apply(to);
    }
    m_Tween = Tween::Value(from, to, seconds, std::move(apply)).SetUnscaledTime().SetTarget(&host);
}

} // namespace Engine
