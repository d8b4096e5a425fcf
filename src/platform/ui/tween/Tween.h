#pragma once

#include "platform/engine/Math.h"
#include "platform/ui/tween/Ease.h"

#include <functional>
#include <initializer_list>

namespace Engine {

class Object;
class Transform;

/// Names a running animation. It steps once a frame, linearly and on scaled time unless told otherwise, and its last
/// step lands exactly on the end value. Once it is over, calls on it do nothing. Main thread only.
class Tween {
public:
    Tween() = default;

    static Tween Value(float from, float to, float seconds, std::function<void(float)> apply);
    /// From the scale it has at the first step. The target is the transform's scene object.
    static Tween Scale(Transform& transform, Vector3 to, float seconds);
    /// Makes each wait for the one before it. Cancelling one cancels those after it. Answers the last.
    static Tween Sequence(std::initializer_list<Tween> tweens);

    Tween SetEase(Ease ease) const;
    Tween SetUnscaledTime(bool unscaled = true) const;
    /// It ends with that object, and CancelAll finds it by it.
    Tween SetTarget(Object* target) const;
    /// Not called when it is cancelled.
    Tween OnComplete(std::function<void()> callback) const;

    /// Never used for another tween; 0 names none.
    [[nodiscard]] int64_t Id() const noexcept { return m_Id; }
    [[nodiscard]] bool IsRunning() const noexcept;

    /// These leave the value where it stands.
    void Cancel() const { Cancel(m_Id); }
    static void Cancel(int64_t id);
    static void CancelAll(const Object* target);

private:
    int64_t m_Id = 0;
};

} // namespace Engine
