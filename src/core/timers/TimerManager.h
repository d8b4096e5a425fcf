#pragma once

#include "base/Delegate.h"

#include <cstdint>
#include <memory>
#include <string>

namespace KVN {

/// Count-down and repeating timers on scaled game time. A timer runs from the frame after its creation, whether or
/// not anyone keeps its handle. It ends early when its callback throws or has lost its object. Main thread only.
class TimerManager {
public:
    using Callback = Base::Delegate<void()>;

    /// The longest duration, in seconds: a timer for the whole run.
    static constexpr int64_t Inf = 4294967295;

    /// Stays safe to use after its timer has ended.
    class TimerHandler {
    public:
        virtual ~TimerHandler() = default;
        /// Holds the timer at zero.
        virtual void Stop() = 0;
        virtual void Restart() = 0;
        /// For good: the timer leaves in this frame's late pass, even if it is restarted before then.
        virtual void Destroy() = 0;
    };
    using Handle = std::shared_ptr<TimerHandler>;

    class Timer final : public TimerHandler {
    public:
        explicit Timer(int64_t id) noexcept : m_ID(id) {}

        [[nodiscard]] int64_t ID() const noexcept { return m_ID; }
        /// Seconds since the last (re)start.
        [[nodiscard]] float Time() const noexcept { return m_Time; }
        /// Seconds since a repeating timer last fired.
        [[nodiscard]] float IntervalTime() const noexcept { return m_IntervalTime; }
        [[nodiscard]] float Interval() const noexcept { return m_Interval; }
        [[nodiscard]] double EndTime() const noexcept { return m_EndTime; }
        [[nodiscard]] bool IsRepeat() const noexcept { return m_IsRepeat; }
        [[nodiscard]] bool Active() const noexcept { return m_Active; }
        [[nodiscard]] const Callback& CallBack() const noexcept { return m_CallBack; }
        [[nodiscard]] std::string ToString() const { return std::to_string(m_ID); }

        void Stop() override;
        void Restart() override;
        void Destroy() override;

        /// These put the timer to a new use, and do not limit the duration.
        void StartCountdown(double second, Callback callback);
        void StartTick(double second, float interval, Callback callback);

    private:
        friend class TimerManager;

        void Advance(float deltaTime);
        void Fire();
        void Fail();

        double m_EndTime = 0;
        float m_Time = 0;
        float m_IntervalTime = 0;
        float m_Interval = 0;
        bool m_IsRepeat = false;
        bool m_Active = false;
        bool m_Destroyed = false;
        Callback m_CallBack;
        int64_t m_ID;
    };

    static void Init();
    static void DeInit();
    /// Drops every timer, if initialised.
    static void Clear();

    /// Calls back once, after `second` seconds. Make a method's callback with KVN_NAMED, so that a failure names it.
    static std::shared_ptr<Timer> CountDown(double second, Callback callback);
    /// Calls back every `interval` seconds until `second` seconds have passed.
    static std::shared_ptr<Timer> Tick(double second, float interval, Callback callback);

private:
    static void Update(float deltaTime);
    static void LateUpdate(float deltaTime);
};

} // namespace KVN
