/*
 * Pairs each unit of a duration with its flag, the TimeSpan getter that counts it and its
 * localization keys. Code that picks or compares units walks this one table from days down to
 * seconds, and so meets the largest units first.
 */
#pragma once

#include "config/format/TimeFormatCachePool.h"

#include <array>
#include <string_view>

namespace KVN {

/// One part of a duration, and the keys of its name.
struct TimeUnit {
    TimeSpanComparer Flag;
    int (Base::TimeSpan::*Count)() const noexcept;
    std::string_view FragmentKey;
    std::string_view CompactKey;

    [[nodiscard]] int In(Base::TimeSpan span) const noexcept { return (span.*Count)(); }
};

/// Largest first.
inline constexpr std::array<TimeUnit, 4> TimeUnits{{
    {TimeSpanComparer::Day, &Base::TimeSpan::Days, "LC_MENU_time_day", "LC_MENU_unit_time_day"},
    {TimeSpanComparer::Hour, &Base::TimeSpan::Hours, "LC_MENU_time_hour", "LC_MENU_unit_time_hour"},
    {TimeSpanComparer::Minute, &Base::TimeSpan::Minutes, "LC_MENU_time_minute", "LC_MENU_unit_time_minute"},
    {TimeSpanComparer::Second, &Base::TimeSpan::Seconds, "LC_MENU_time_second", "LC_MENU_unit_time_second"},
}};

} // namespace KVN
