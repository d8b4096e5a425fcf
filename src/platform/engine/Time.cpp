#include "platform/engine/Time.h"

#include "base/Exception.h"
#include "base/time/DateTime.h"
#include "platform/engine/Internals.h"

#include <algorithm>
#include <atomic>

namespace Engine {
namespace {

using Seconds = std::chrono::duration<double>;

/// Null for the system's.
std::atomic<const Clock*> s_Clock = nullptr;
std::chrono::nanoseconds s_FrameStart{0};
/// Game time that no fixed step has covered yet.
double s_FixedBacklog = 0;

std::atomic<int32_t> s_FrameCount = 0;
std::atomic<double> s_GameTime = 0;
std::atomic<double> s_UnscaledTime = 0;
std::atomic<float> s_DeltaTime = 0;
std::atomic<float> s_UnscaledDeltaTime = 0;
std::atomic<bool> s_InFixedStep = false;
std::atomic<float> s_TimeScale = 1;
std::atomic<float> s_FixedDeltaTime = 0.02f;
std::atomic<float> s_MaximumDeltaTime = 1.0f / 3;
std::atomic<int> s_TargetFrameRate = -1;
std::atomic<int> s_RenderInterval = 1;

std::chrono::nanoseconds Elapsed() {
    if (const Clock* clock = s_Clock) {
        return clock->Elapsed();
    }
    static const auto s_Start = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - s_Start;
}

Base::DateTime ClockUtcNow() {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    const auto sinceEpoch = std::chrono::duration_cast<Ticks>(s_Clock.load()->UtcNow().time_since_epoch());
    return Base::DateTime::UnixEpoch().AddTicks(sinceEpoch.count());
}

float Positive(float seconds) {
    if (!(seconds > 0)) {
        throw Base::ArgumentOutOfRangeException("A time step must be longer than zero.");
    }
    return seconds;
}

} // namespace

float Time::DeltaTime() noexcept {
    return s_InFixedStep ? s_FixedDeltaTime : s_DeltaTime;
}

float Time::UnscaledDeltaTime() noexcept {
    return s_UnscaledDeltaTime;
}

double Time::GameTimeAsDouble() noexcept {
    return s_GameTime;
}

double Time::UnscaledTimeAsDouble() noexcept {
    return s_UnscaledTime;
}

double Time::RealTimeAsDouble() {
    return Seconds(Elapsed()).count();
}

int64_t Time::RealMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Elapsed()).count();
}

int32_t Time::FrameCount() noexcept {
    return s_FrameCount;
}

float Time::TimeScale() noexcept {
    return s_TimeScale;
}

void Time::SetTimeScale(float scale) {
    if (scale < 0 || !std::isfinite(scale)) {
        throw Base::ArgumentOutOfRangeException("The time scale must be a finite number, zero or more.");
    }
    s_TimeScale = scale;
}

float Time::FixedDeltaTime() noexcept {
    return s_FixedDeltaTime;
}

void Time::SetFixedDeltaTime(float seconds) {
    constexpr float Shortest = 0.0001f;
    s_FixedDeltaTime = std::max(Positive(seconds), Shortest);
}

float Time::MaximumDeltaTime() noexcept {
    return s_MaximumDeltaTime;
}

void Time::SetMaximumDeltaTime(float seconds) {
    s_MaximumDeltaTime = Positive(seconds);
}

int Time::TargetFrameRate() noexcept {
    return s_TargetFrameRate;
}

void Time::SetTargetFrameRate(int framesPerSecond) noexcept {
    s_TargetFrameRate = framesPerSecond;
}

int Time::RenderInterval() noexcept {
    return s_RenderInterval;
}

void Time::SetRenderInterval(int frames) noexcept {
    s_RenderInterval = std::max(frames, 1);
}

bool Time::WillRenderThisFrame() noexcept {
    return s_FrameCount % s_RenderInterval == 0;
}

void Time::SetClock(const Clock& clock) {
    s_Clock = &clock;
    s_FrameStart = clock.Elapsed();
    Base::DateTime::SetClock(&ClockUtcNow);
}

void Time::BeginFrame() {
    const std::chrono::nanoseconds now = Elapsed();
    const double unscaled = Seconds(now - std::exchange(s_FrameStart, now)).count();
    const double scaled = std::min<double>(unscaled, s_MaximumDeltaTime) * s_TimeScale;
    ++s_FrameCount;
    s_UnscaledDeltaTime = static_cast<float>(unscaled);
    s_DeltaTime = static_cast<float>(scaled);
    s_UnscaledTime += unscaled;
    s_GameTime += scaled;

    // After a long frame the fixed steps catch up only so far, or the next frame would be longer still.
    constexpr double MostStepsPerFrame = 500;
    s_FixedBacklog = std::min(s_FixedBacklog + scaled, MostStepsPerFrame * s_FixedDeltaTime);
}

bool Time::NextFixedStep() noexcept {
    s_InFixedStep = HasReached(s_FixedBacklog, s_FixedDeltaTime);
    if (s_InFixedStep) {
        s_FixedBacklog -= s_FixedDeltaTime;
    }
    return s_InFixedStep;
}

} // namespace Engine
