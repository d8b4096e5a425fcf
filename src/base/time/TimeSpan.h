#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace Base {

/// A signed length of time in ticks of 100 ns. Whatever leaves its range throws OverflowException.
class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 1000 * TicksPerMillisecond;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;
    using Duration = std::chrono::duration<int64_t, std::ratio<1, TicksPerSecond>>;

    constexpr TimeSpan() noexcept = default;
    constexpr explicit TimeSpan(int64_t ticks) noexcept : m_Ticks(ticks) {}
    TimeSpan(int hours, int minutes, int seconds) : TimeSpan(0, hours, minutes, seconds) {}
    TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);

    /// Each rounds to the nearest millisecond.
    [[nodiscard]] static TimeSpan FromMilliseconds(double milliseconds);
    [[nodiscard]] static TimeSpan FromSeconds(double seconds) { return FromMilliseconds(seconds * 1000); }
    [[nodiscard]] static TimeSpan FromMinutes(double minutes) { return FromMilliseconds(minutes * 60'000); }
    [[nodiscard]] static TimeSpan FromHours(double hours) { return FromMilliseconds(hours * 3'600'000); }
    [[nodiscard]] static TimeSpan FromDays(double days) { return FromMilliseconds(days * 86'400'000); }

    [[nodiscard]] constexpr int64_t Ticks() const noexcept { return m_Ticks; }
    [[nodiscard]] constexpr Duration ToDuration() const noexcept { return Duration(m_Ticks); }

    /// The components, each with the span's sign.
    [[nodiscard]] int Days() const noexcept { return static_cast<int>(m_Ticks / TicksPerDay); }
    [[nodiscard]] int Hours() const noexcept { return static_cast<int>(m_Ticks / TicksPerHour % 24); }
    [[nodiscard]] int Minutes() const noexcept { return static_cast<int>(m_Ticks / TicksPerMinute % 60); }
    [[nodiscard]] int Seconds() const noexcept { return static_cast<int>(m_Ticks / TicksPerSecond % 60); }
    [[nodiscard]] int Milliseconds() const noexcept { return static_cast<int>(m_Ticks / TicksPerMillisecond % 1000); }

    [[nodiscard]] double TotalDays() const noexcept { return static_cast<double>(m_Ticks) / TicksPerDay; }
    [[nodiscard]] double TotalHours() const noexcept { return static_cast<double>(m_Ticks) / TicksPerHour; }
    [[nodiscard]] double TotalMinutes() const noexcept { return static_cast<double>(m_Ticks) / TicksPerMinute; }
    [[nodiscard]] double TotalSeconds() const noexcept { return static_cast<double>(m_Ticks) / TicksPerSecond; }
    [[nodiscard]] double TotalMilliseconds() const noexcept {
        return static_cast<double>(m_Ticks) / TicksPerMillisecond;
    }

    /// "[-][d.]hh:mm:ss[.fffffff]", or a custom pattern of d, h, m, s, f and F, which has no sign.
    [[nodiscard]] std::string ToString(std::string_view pattern = {}) const;

    TimeSpan operator+(TimeSpan other) const;
    TimeSpan operator-(TimeSpan other) const;
    TimeSpan operator-() const { return TimeSpan() - *this; }
    TimeSpan& operator+=(TimeSpan other) { return *this = *this + other; }
    TimeSpan& operator-=(TimeSpan other) { return *this = *this - other; }
    friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;

private:
    int64_t m_Ticks = 0;
};

} // namespace Base
