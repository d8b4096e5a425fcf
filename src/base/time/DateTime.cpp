#include "base/time/DateTime.h"

#include "base/Numeric.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace Base {
namespace {

namespace chrono = std::chrono;

constexpr int64_t UnixEpochDays = DateTime::UnixEpochTicks / TimeSpan::TicksPerDay;
constexpr int64_t UnixEpochSeconds = DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;

constinit std::atomic<DateTime (*)()> s_Clock = nullptr;

[[noreturn]] void ThrowSpanOverflow() {
    throw OverflowException("TimeSpan overflowed because the duration is too long.");
}

[[noreturn]] void ThrowOutOfRange() {
    throw ArgumentOutOfRangeException("The value results in an un-representable DateTime.");
}

chrono::year_month_day CivilDate(int64_t ticks) {
    return chrono::sys_days(chrono::days(ticks / TimeSpan::TicksPerDay - UnixEpochDays));
}

bool Within(int value, int first, int last) {
    return value >= first && value <= last;
}

int64_t OffsetAt(int64_t utcTicks) {
    const auto seconds = SaturatingCast<time_t>(utcTicks / TimeSpan::TicksPerSecond - UnixEpochSeconds);
    tm local{};
    return localtime_r(&seconds, &local) ? local.tm_gmtoff * TimeSpan::TicksPerSecond : 0;
}

DateTime Clamped(int64_t ticks, DateTimeKind kind) {
    return DateTime(std::clamp<int64_t>(ticks, 0, DateTime::MaxTicks), kind);
}

} // namespace

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds) {
    const int64_t total = (((int64_t{days} * 24 + hours) * 60 + minutes) * 60 + seconds) * 1000 + milliseconds;
    if (__builtin_mul_overflow(total, TicksPerMillisecond, &m_Ticks)) {
        ThrowSpanOverflow();
    }
}

TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
    const std::optional<int64_t> whole = TryCast<int64_t>(RoundHalfAway(milliseconds));
    int64_t ticks = 0;
    if (!whole || __builtin_mul_overflow(*whole, TicksPerMillisecond, &ticks)) {
        ThrowSpanOverflow();
    }
    return TimeSpan(ticks);
}

TimeSpan TimeSpan::operator+(TimeSpan other) const {
    if (__builtin_add_overflow(m_Ticks, other.m_Ticks, &other.m_Ticks)) {
        ThrowSpanOverflow();
    }
    return other;
}

TimeSpan TimeSpan::operator-(TimeSpan other) const {
    if (__builtin_sub_overflow(m_Ticks, other.m_Ticks, &other.m_Ticks)) {
        ThrowSpanOverflow();
    }
    return other;
}

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : m_Ticks(ticks), m_Kind(kind) {
    if (ticks < 0 || ticks > MaxTicks) {
        ThrowOutOfRange();
    }
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind) : m_Kind(kind) {
    const chrono::year_month_day date = chrono::year(year) / month / day;
    if (!Within(year, 1, 9999) || !Within(month, 1, 12) || !Within(day, 1, 31) || !date.ok() || !Within(hour, 0, 23) ||
        !Within(minute, 0, 59) || !Within(second, 0, 59)) {
        ThrowOutOfRange();
    }
    const int64_t days = chrono::sys_days(date).time_since_epoch().count() + UnixEpochDays;
    m_Ticks = days * TimeSpan::TicksPerDay + TimeSpan(hour, minute, second).Ticks();
}

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
    return UnixEpoch().AddSeconds(static_cast<double>(seconds));
}

DateTime DateTime::FromUnixMilliseconds(int64_t milliseconds) {
    return UnixEpoch().AddMilliseconds(static_cast<double>(milliseconds));
}

DateTime DateTime::UtcNow() {
    const auto clock = s_Clock.load();
    return clock ? clock() : SystemUtcNow();
}

DateTime DateTime::SystemUtcNow() {
    const auto sinceEpoch = chrono::system_clock::now().time_since_epoch();
    return UnixEpoch().AddTicks(chrono::duration_cast<TimeSpan::Duration>(sinceEpoch).count());
}

void DateTime::SetClock(DateTime (*utcNow)()) noexcept {
    s_Clock = utcNow;
}

int DateTime::Year() const noexcept {
    return static_cast<int>(CivilDate(m_Ticks).year());
}

int DateTime::Month() const noexcept {
    return static_cast<int>(static_cast<unsigned>(CivilDate(m_Ticks).month()));
}

int DateTime::Day() const noexcept {
    return static_cast<int>(static_cast<unsigned>(CivilDate(m_Ticks).day()));
}

DayOfWeek DateTime::DayOfWeek() const noexcept {
    return static_cast<Base::DayOfWeek>((m_Ticks / TimeSpan::TicksPerDay + 1) % 7);
}

int DateTime::DayOfYear() const {
    return (*this - DateTime(Year(), 1, 1)).Days() + 1;
}

DateTime DateTime::AddMilliseconds(double milliseconds) const {
    if (!(std::abs(milliseconds) <= TimeSpan(MaxTicks).TotalMilliseconds())) {
        ThrowOutOfRange();
    }
    return *this + TimeSpan::FromMilliseconds(milliseconds);
}

DateTime DateTime::operator+(TimeSpan span) const {
    return DateTime(WrappingAdd(m_Ticks, span.Ticks()), m_Kind);
}

DateTime DateTime::ToLocalTime() const {
    return m_Kind == DateTimeKind::Local ? *this : Clamped(m_Ticks + OffsetAt(m_Ticks), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    return m_Kind == DateTimeKind::Utc ? *this : Clamped(m_Ticks - LocalOffset().Ticks(), DateTimeKind::Utc);
}

TimeSpan DateTime::LocalOffset() const {
    // The zone is keyed by UTC, so a local time needs a first guess at its offset.
    return TimeSpan(OffsetAt(m_Kind == DateTimeKind::Utc ? m_Ticks : m_Ticks - OffsetAt(m_Ticks)));
}

int64_t DateTime::ToUnixSeconds() const {
    return ToUniversalTime().m_Ticks / TimeSpan::TicksPerSecond - UnixEpochSeconds;
}

int64_t DateTime::ToUnixMilliseconds() const {
    return ToUniversalTime().m_Ticks / TimeSpan::TicksPerMillisecond - UnixEpochSeconds * 1000;
}

} // namespace Base
