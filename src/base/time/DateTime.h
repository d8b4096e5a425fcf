#pragma once

#include "base/time/TimeSpan.h"

#include <optional>

namespace Base {

enum class DateTimeKind { Unspecified, Utc, Local };
enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

/// A date and time in the years 1 to 9999, as ticks since 0001-01-01; whatever leaves that range throws
/// ArgumentOutOfRangeException. Comparison and subtraction look at the ticks only, never at the kind.
class DateTime {
public:
    static constexpr int64_t UnixEpochTicks = 719'162 * TimeSpan::TicksPerDay;
    static constexpr int64_t MaxTicks = 3'652'059 * TimeSpan::TicksPerDay - 1;

    constexpr DateTime() noexcept = default;
    explicit DateTime(int64_t ticks, DateTimeKind kind = {});
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, DateTimeKind kind = {});

    [[nodiscard]] static DateTime MinValue() noexcept { return {}; }
    [[nodiscard]] static DateTime MaxValue() { return DateTime(MaxTicks); }
    [[nodiscard]] static DateTime UnixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }
    [[nodiscard]] static DateTime FromUnixSeconds(int64_t seconds);
    [[nodiscard]] static DateTime FromUnixMilliseconds(int64_t milliseconds);

    [[nodiscard]] static DateTime UtcNow();
    [[nodiscard]] static DateTime Now() { return UtcNow().ToLocalTime(); }
    /// The operating system's time, whatever clock is installed.
    [[nodiscard]] static DateTime SystemUtcNow();
    /// Replaces the source of UtcNow, which any thread may call; null restores the system's.
    static void SetClock(DateTime (*utcNow)()) noexcept;

    [[nodiscard]] int64_t Ticks() const noexcept { return m_Ticks; }
    [[nodiscard]] DateTimeKind Kind() const noexcept { return m_Kind; }
    [[nodiscard]] int Year() const noexcept;
    [[nodiscard]] int Month() const noexcept;
    [[nodiscard]] int Day() const noexcept;
    [[nodiscard]] int Hour() const noexcept { return TimeOfDay().Hours(); }
    [[nodiscard]] int Minute() const noexcept { return TimeOfDay().Minutes(); }
    [[nodiscard]] int Second() const noexcept { return TimeOfDay().Seconds(); }
    [[nodiscard]] int Millisecond() const noexcept { return TimeOfDay().Milliseconds(); }
    [[nodiscard]] Base::DayOfWeek DayOfWeek() const noexcept;
    [[nodiscard]] int DayOfYear() const;
    [[nodiscard]] DateTime Date() const { return *this - TimeOfDay(); }
    [[nodiscard]] TimeSpan TimeOfDay() const noexcept { return TimeSpan(m_Ticks % TimeSpan::TicksPerDay); }

    [[nodiscard]] DateTime AddTicks(int64_t ticks) const { return *this + TimeSpan(ticks); }
    [[nodiscard]] DateTime AddMilliseconds(double milliseconds) const;
    [[nodiscard]] DateTime AddSeconds(double seconds) const { return AddMilliseconds(seconds * 1000); }
    [[nodiscard]] DateTime AddMinutes(double minutes) const { return AddSeconds(minutes * 60); }
    [[nodiscard]] DateTime AddHours(double hours) const { return AddMinutes(hours * 60); }
    [[nodiscard]] DateTime AddDays(double days) const { return AddHours(days * 24); }

    [[nodiscard]] DateTime WithKind(DateTimeKind kind) const { return DateTime(m_Ticks, kind); }
    /// An unspecified time is taken to be of the opposite kind. Results are clamped to the range.
    [[nodiscard]] DateTime ToLocalTime() const;
    [[nodiscard]] DateTime ToUniversalTime() const;
    /// How far the local zone is ahead of UTC at this moment.
    [[nodiscard]] TimeSpan LocalOffset() const;
    /// Of ToUniversalTime(), rounded down.
    [[nodiscard]] int64_t ToUnixSeconds() const;
    [[nodiscard]] int64_t ToUnixMilliseconds() const;

    /// A standard one-letter pattern (G by default) or a custom one such as "yyyy-MM-dd HH:mm:ss.fff", in en-US.
    [[nodiscard]] std::string ToString(std::string_view pattern = {}) const;

    /// Reads "2024-03-09", "2024/3/9", "3/9/2024" or "Sat, 09 Mar 2024", then an optional time, AM or PM, and zone.
    /// A text with a zone gives local time, any other an unspecified one. Parse throws FormatException.
    [[nodiscard]] static std::optional<DateTime> TryParse(std::string_view text);
    [[nodiscard]] static DateTime Parse(std::string_view text);

    DateTime operator+(TimeSpan span) const;
    DateTime operator-(TimeSpan span) const { return *this + -span; }
    TimeSpan operator-(DateTime other) const noexcept { return TimeSpan(m_Ticks - other.m_Ticks); }
    DateTime& operator+=(TimeSpan span) { return *this = *this + span; }
    friend bool operator==(DateTime a, DateTime b) noexcept { return a.m_Ticks == b.m_Ticks; }
    friend auto operator<=>(DateTime a, DateTime b) noexcept { return a.m_Ticks <=> b.m_Ticks; }

private:
    int64_t m_Ticks = 0;
    DateTimeKind m_Kind = DateTimeKind::Unspecified;
};

} // namespace Base
