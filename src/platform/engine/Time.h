#pragma once

#include <chrono>
#include <cstdint>

namespace Engine {

/// Where all time comes from. Any thread may read it.
class Clock {
public:
    virtual ~Clock() = default;
    /// Since the application started; it never goes back.
    [[nodiscard]] virtual std::chrono::nanoseconds Elapsed() const = 0;
    [[nodiscard]] virtual std::chrono::system_clock::time_point UtcNow() const = 0;
};

/// Times are in seconds. All but the real time stand still during a frame. Any thread may read; the main one sets.
class Time {
public:
    /// Scaled by TimeScale and capped by MaximumDeltaTime. In the fixed phase, the fixed step.
    [[nodiscard]] static float DeltaTime() noexcept;
    [[nodiscard]] static float UnscaledDeltaTime() noexcept;
    /// The sum of the scaled deltas.
    [[nodiscard]] static float GameTime() noexcept { return static_cast<float>(GameTimeAsDouble()); }
    [[nodiscard]] static double GameTimeAsDouble() noexcept;
    [[nodiscard]] static double UnscaledTimeAsDouble() noexcept;
    /// Since the application started, read from the clock now.
    [[nodiscard]] static float RealTime() { return static_cast<float>(RealTimeAsDouble()); }
    [[nodiscard]] static double RealTimeAsDouble();
    [[nodiscard]] static int64_t RealMilliseconds();
    /// 0 before the first frame, 1 during it.
    [[nodiscard]] static int32_t FrameCount() noexcept;

    [[nodiscard]] static float TimeScale() noexcept;
    /// Throws ArgumentOutOfRangeException for a negative scale.
    static void SetTimeScale(float scale);
    [[nodiscard]] static float FixedDeltaTime() noexcept;
    static void SetFixedDeltaTime(float seconds);
    [[nodiscard]] static float MaximumDeltaTime() noexcept;
    static void SetMaximumDeltaTime(float seconds);

    /// The pace the host should keep; -1 leaves it to the host.
    [[nodiscard]] static int TargetFrameRate() noexcept;
    static void SetTargetFrameRate(int framesPerSecond) noexcept;
    /// The render phase runs in one frame out of this many.
    [[nodiscard]] static int RenderInterval() noexcept;
    static void SetRenderInterval(int frames) noexcept;
    [[nodiscard]] static bool WillRenderThisFrame() noexcept;

    /// Replaces the system's clock, for the calendar in base/time too. It must last for the rest of the run.
    static void SetClock(const Clock& clock);

private:
    friend class FrameLoop;

    static void BeginFrame();
    /// Enters the next fixed step that is due, or leaves the fixed phase and answers false.
    static bool NextFixedStep() noexcept;
};

} // namespace Engine
